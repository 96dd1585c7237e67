#pragma once
// The splash scene (build position 0): the objects that live for the whole run, and the switch
// that moves on to the menu.
#include <string>

namespace game::scenes {

inline constexpr int kSplashPosition = 0;
inline const std::string kSplashName = "Splash";

// Ad identifiers of our own simulated networks; a release build puts the real ones here.
struct AdIdentifiers {
  std::string chartboostId = "carcombat-chartboost";
  std::string chartboostSignature = "carcombat-chartboost-signature";
  std::string adAppId = "carcombat-admob-app";
  std::string adMobBanner = "carcombat-admob-banner";
  std::string adMobInterstitial = "carcombat-admob-interstitial";
  std::string applovinSdkKey = "carcombat-applovin";
  std::string videoNetAdsId = "carcombat-videonet";
};

void RegisterSplashScene(AdIdentifiers ids = {});

}  // namespace game::scenes
