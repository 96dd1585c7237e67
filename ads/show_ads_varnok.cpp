/*
 * Turns each request from a button or screen into calls on one ad network, mostly after checking
 * that an ad is ready. Chartboost locations are cached at start, and asking for one that is not
 * cached starts caching instead of showing. Rewarded videos are paid along two paths: VideoNet
 * reports to HandleShowResult, which calls RewardedAdPayout, while AppLovin's approval reaches
 * Lovin_Varnok as an event.
 */
#include "ads/show_ads_varnok.h"

#include "ads/ad_vocabulary.h"
#include "ads/admob_varnok.h"
#include "ads/rewarded_ad_payout.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/device.h"
#include "platform/ui.h"

namespace game {

using engine::Debug;

void ShowAds_Varnok::OnCreate() {
  // The first component created keeps the slot; a later one does not replace it while it is set.
  if (!Instance) Instance = this;
}

void ShowAds_Varnok::OnStart() {
  auto& cb = engine::Chartboost::Current();
  for (const std::string* location : {&CBLocation::MainMenuEnd, &CBLocation::MainMenuStart,
                                      &CBLocation::Static, &CBLocation::GameLoopEnd}) {
    if (cb.HasInterstitial(*location)) continue;
    cb.CacheInterstitial(*location);
    // The list holds the addresses of the CBLocation strings, so comparing pointers identifies the
    // location without comparing text.
    if (location == &CBLocation::MainMenuStart) Debug::Log("Cache ChartBoost MM Start");
  }
}

// A miss shows nothing on this call; it only requests the ad, so a later call can show it.
void ShowAds_Varnok::ShowOrCache(const std::string& location) {
  auto& cb = engine::Chartboost::Current();
  if (cb.HasInterstitial(location))
    cb.ShowInterstitial(location);
  else
    cb.CacheInterstitial(location);
}

void ShowAds_Varnok::ChartBoostMMEnd() {
  ShowOrCache(CBLocation::MainMenuEnd);
}
void ShowAds_Varnok::ChartBoostGLEnd() {
  ShowOrCache(CBLocation::GameLoopEnd);
}
void ShowAds_Varnok::ChartBoostStatic() {
  ShowOrCache(CBLocation::Static);
}

// Follows the same show-or-cache rule as ShowOrCache, with a log line for each outcome.
void ShowAds_Varnok::ChartBoost() {
  Debug::Log("ChartBoost MainMenuStart");
  auto& cb = engine::Chartboost::Current();
  if (cb.HasInterstitial(CBLocation::MainMenuStart)) {
    cb.ShowInterstitial(CBLocation::MainMenuStart);
    Debug::Log("ChartBoost Shown MainMenuStart");
  } else {
    Debug::Log("ChartBoost not available MainMenuStart");
    cb.CacheInterstitial(CBLocation::MainMenuStart);
  }
}

void ShowAds_Varnok::AdMobBanner() {
  AdMob_Varnok::RequestBanner();
}
// Does nothing when no interstitial is ready, and requests none either.
void ShowAds_Varnok::AdMobInterstitial() {
  if (AdMob_Varnok::IsInterstitialReady()) AdMob_Varnok::ShowInterstitial();
}
void ShowAds_Varnok::HideAdMobBanner() {
  AdMob_Varnok::HideBanner();
}
void ShowAds_Varnok::DestroyAdMobBanner() {
  if (AdMob_Varnok::HasBanner()) AdMob_Varnok::DestroyBanner();
}

void ShowAds_Varnok::ShowAppLovin() {
  auto& applovin = engine::AppLovin::Current();
  if (applovin.HasPreloadedInterstitial()) applovin.ShowInterstitial();
}
// Pays nothing itself: Lovin_Varnok pays when the approval event arrives. Unlike ShowRewardedAd,
// it neither tries VideoNet nor tells the player when no video is ready.
void ShowAds_Varnok::ShowAppLovinRewarded() {
  auto& applovin = engine::AppLovin::Current();
  if (applovin.IsRewardedVideoReady()) applovin.ShowRewardedVideo();
}
void ShowAds_Varnok::ShowAppLovinBanner() {
  engine::AppLovin::Current().ShowBanner(engine::AppLovinHorizontal::Center,
                                         engine::AppLovinVertical::Bottom);
}
void ShowAds_Varnok::HideAppLovinBanner() {
  engine::AppLovin::Current().HideBanner();
}
void ShowAds_Varnok::DestroyAppLovinBanner() {}

void ShowAds_Varnok::ShowVungle() {
  engine::SetShown(rewarded, false);
  engine::SetShown(simple, false);
}

void ShowAds_Varnok::ShowVideoNet() {
  auto& videonet = engine::VideoNet::Current();
  if (!videonet.IsReady(VideoNetPlacement::Default)) return;
  engine::SetShown(simple, true);
  // No result handler is passed, so this placement never leads to a payout.
  videonet.Show(VideoNetPlacement::Default, nullptr);
}

void ShowAds_Varnok::ShowVideoNetRewardedAd() {
  auto& videonet = engine::VideoNet::Current();
  if (videonet.IsReady(VideoNetPlacement::rewardedVideo))
    videonet.Show(VideoNetPlacement::rewardedVideo, &ShowAds_Varnok::HandleShowResult);
}

// Each branch returns after starting a video, so one request starts at most one; the toast appears
// only when neither network is ready.
void ShowAds_Varnok::ShowRewardedAd() {
  auto& applovin = engine::AppLovin::Current();
  if (applovin.IsRewardedVideoReady()) {
    applovin.ShowRewardedVideo();  // paid when AppLovin approves the reward
    return;
  }
  auto& videonet = engine::VideoNet::Current();
  if (videonet.IsReady(VideoNetPlacement::rewardedVideo)) {
    videonet.Show(VideoNetPlacement::rewardedVideo, &ShowAds_Varnok::HandleShowResult);
    return;
  }
  engine::Device::ShowToast("Video ad not available at this time", engine::ToastLength::Short);
}

void ShowAds_Varnok::HandleShowResult(engine::VideoNetResult result) {
  using engine::ToastLength;
  switch (result) {
    case engine::VideoNetResult::Failed:
      engine::Device::ShowToast("The ad failed to load", ToastLength::Short);
      Debug::LogError("The ad failed to be shown.");
      break;
    case engine::VideoNetResult::Skipped:
      Debug::Log("The ad was skipped before reaching the end.");
      engine::Device::ShowToast("try again to get reward", ToastLength::Short);
      break;
    // The only result that pays. Pay() runs inside the condition below, so dropping that test
    // would drop the payout along with the message.
    case engine::VideoNetResult::Finished:
      Debug::Log("The ad was successfully shown.");
      // Announced only when a pack counted it: with no store on screen nothing was paid.
      if (RewardedAdPayout::Pay())
        engine::Device::ShowToast("Reward hase added", ToastLength::Short);
      break;
  }
}

}  // namespace game
