#pragma once
// One operation per network and ad kind, for buttons and screens that ask for a particular ad;
// it does exactly the ad asked for, ignoring the network order and the Chartboost gate. Also the
// rewarded-video choice (AppLovin first, then VideoNet) and the pay-out of VideoNet's result.
#include "platform/ads/videonet.h"
#include "platform/engine.h"

namespace game {

class ShowAds_Varnok : public engine::Component {
 public:
  // Scene settings: indicator objects.
  engine::Ref<engine::GameObject> simple;  // shown when a VideoNet interstitial starts
  engine::Ref<engine::GameObject> rewarded;

  static inline engine::Ref<ShowAds_Varnok> Instance;

  void OnCreate() override;
  // Asks Chartboost to cache every location that has nothing cached.
  void OnStart() override;

  void ChartBoostMMEnd();
  void ChartBoostGLEnd();
  void ChartBoostStatic();
  void ChartBoost();
  void AdMobBanner();
  void AdMobInterstitial();
  void HideAdMobBanner();
  void DestroyAdMobBanner();
  void ShowAppLovin();
  void ShowAppLovinRewarded();
  void ShowAppLovinBanner();
  void HideAppLovinBanner();
  void DestroyAppLovinBanner();
  void ShowVungle();
  void ShowVideoNet();
  void ShowVideoNetRewardedAd();
  void ShowRewardedAd();

  // Pays a finished VideoNet rewarded video. Class-wide: a video that ends after its screen has
  // gone is still paid.
  static void HandleShowResult(engine::VideoNetResult result);

 private:
  static void ShowOrCache(const std::string& location);
};

}  // namespace game
