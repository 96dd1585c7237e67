#pragma once
// Ad configuration: at start-up picks the order in which the networks are tried (remote settings
// with a connection, built-in defaults without) and hands each network its ids. Also the state
// the whole advertising code shares for one run of the app; none of it is persisted.
#include <string>

#include "platform/engine.h"

namespace game {

// Bottom is 0 and Top 1, the reverse of AdMob's own numbering.
enum class BannerPosition {
  Bottom = 0,
  Top = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6
};
enum class BannerSize {
  Banner = 0,
  SmartBanner = 1,
  MediumRectangle = 2,
  IABBanner = 3,
  Leaderboard = 4
};

class AdsIds_Varnok : public engine::Component {
 public:
  // Scene settings; every id, key and signature is configuration of the build.
  BannerPosition bannerPosition = BannerPosition::Bottom;
  BannerSize bannerSize = BannerSize::Banner;
  std::string chartboostId;
  std::string chartboostSignature;
  std::string adAppId;
  std::string adMobBanner;
  std::string adMobInterstitial;
  std::string applovinSdkKey;
  std::string videoNetAdsId;

  // Shared for the whole run.
  static inline bool CB_Promotion = false;
  static inline int adsCount = 0;
  static inline int AdPriority0 = 0;
  static inline int AdPriority1 = 1;
  static inline int AdPriority2 = 2;
  static inline int AdPriority3 = 3;
  static inline int AdPriority4 = 4;  // read like the others; no waterfall step consults it

  void OnCreate() override;
  // Scene authoring calls this after editing the fields: Chartboost reads its application id
  // and signature from its own settings, never from start-up.
  void OnValidate();

  // The values of a fresh run of the app (tests start each case from here).
  static void ResetForNewRun();
};

}  // namespace game
