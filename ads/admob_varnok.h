#pragma once
// The only code that talks to AdMob: one banner and one interstitial, kept loading at all times
// (a new interstitial on every negative readiness check, right after every show and on every
// close), and every AdMob event written to the log. All state is shared for the whole run.
#include <memory>
#include <string>

#include "ads/ads_ids_varnok.h"
#include "platform/ads/admob.h"
#include "platform/engine.h"

namespace game {

class AdMob_Varnok : public engine::Component {
 public:
  static inline std::shared_ptr<engine::AdMobBanner> bannerView;
  static inline std::shared_ptr<engine::AdMobInterstitial> interstitial;
  static inline std::string bannerID;
  static inline std::string interstitialID;
  static inline std::string appId;
  static inline BannerSize bannerSize = BannerSize::Banner;
  static inline BannerPosition bannerPosition = BannerPosition::Bottom;
  static inline engine::AdMobSize adSize = engine::AdMobSize::Banner;
  static inline engine::AdMobPosition adPosition = engine::AdMobPosition::Top;
  // The one test device named in every request; configuration of the build.
  static inline std::string testDeviceId;

  void OnStart() override;

  static void RequestBanner();
  static bool IsInterstitialReady();
  // Callers show only after IsInterstitialReady said yes.
  static void ShowInterstitial();
  static void HideBanner();
  static void DestroyBanner();
  // True once RequestBanner has run in this run of the app.
  static bool HasBanner() { return static_cast<bool>(bannerView); }

  static engine::AdMobPosition ToAdMobPosition(BannerPosition p);
  static engine::AdMobSize ToAdMobSize(BannerSize s);

  static void ResetForNewRun();

 private:
  static void RequestInterstitial();
  static engine::AdMobRequest createAdRequest();
};

}  // namespace game
