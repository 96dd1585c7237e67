/*
 * Creates the banner and the interstitial, logs their events and starts their loading. OnStart
 * works from ids and layout choices held in static members, so these must be filled before it
 * runs; AdsIds_Varnok does that in its OnCreate. Callers then pair IsInterstitialReady with
 * ShowInterstitial, and both can lead to RequestInterstitial, which replaces the shared
 * interstitial.
 */
#include "ads/admob_varnok.h"

namespace game {

using engine::Debug;

void AdMob_Varnok::OnStart() {
  if (!appId.empty()) engine::AdMob::Current().Initialize(appId);
  engine::DontDestroyOnLoad(&gameObject());
  // These conversions must come before RequestBanner, which reads adPosition and adSize; otherwise
  // the first banner would go to the initial Top whatever bannerPosition says.
  adPosition = ToAdMobPosition(bannerPosition);
  adSize = ToAdMobSize(bannerSize);
  RequestBanner();
  RequestInterstitial();
}

// Maps by name because the numbers differ: a cast would turn Bottom, 0 here, into AdMob's Top.
engine::AdMobPosition AdMob_Varnok::ToAdMobPosition(BannerPosition p) {
  using engine::AdMobPosition;
  switch (p) {
    case BannerPosition::Bottom:
      return AdMobPosition::Bottom;
    case BannerPosition::Top:
      return AdMobPosition::Top;
    case BannerPosition::TopLeft:
      return AdMobPosition::TopLeft;
    case BannerPosition::TopRight:
      return AdMobPosition::TopRight;
    case BannerPosition::BottomLeft:
      return AdMobPosition::BottomLeft;
    case BannerPosition::BottomRight:
      return AdMobPosition::BottomRight;
    case BannerPosition::Center:
      return AdMobPosition::Center;
  }
  return AdMobPosition::Bottom;
}

engine::AdMobSize AdMob_Varnok::ToAdMobSize(BannerSize s) {
  using engine::AdMobSize;
  switch (s) {
    case BannerSize::Banner:
      return AdMobSize::Banner;
    case BannerSize::SmartBanner:
      return AdMobSize::SmartBanner;
    case BannerSize::MediumRectangle:
      return AdMobSize::MediumRectangle;
    case BannerSize::IABBanner:
      return AdMobSize::IABBanner;
    case BannerSize::Leaderboard:
      return AdMobSize::Leaderboard;
  }
  return AdMobSize::Banner;
}

engine::AdMobRequest AdMob_Varnok::createAdRequest() {
  engine::AdMobRequest request;
  if (!testDeviceId.empty()) request.testDevices.push_back(testDeviceId);
  return request;
}

// Handlers are attached before LoadAd so that an early result is logged too. bannerView is set
// before loading ends, so HasBanner tells that a banner was requested, not that one is visible.
void AdMob_Varnok::RequestBanner() {
  bannerView = engine::AdMob::Current().CreateBanner(bannerID, adSize, adPosition);
  bannerView->OnAdLoaded.Subscribe([] { Debug::Log("HandleAdLoaded event received."); });
  bannerView->OnAdFailedToLoad.Subscribe([](const std::string& message) {
    Debug::Log("HandleFailedToReceiveAd event received with message: " + message);
  });
  bannerView->OnAdOpening.Subscribe([] { Debug::Log("HandleAdOpened event received"); });
  bannerView->OnAdClosed.Subscribe([] { Debug::Log("HandleAdClosed event received"); });
  bannerView->OnAdLeavingApplication.Subscribe(
      [] { Debug::Log("HandleAdLeftApplication event received"); });
  bannerView->LoadAd(createAdRequest());
}

void AdMob_Varnok::RequestInterstitial() {
  interstitial = engine::AdMob::Current().CreateInterstitial(interstitialID);
  interstitial->OnAdLoaded.Subscribe(
      [] { Debug::Log("HandleInterstitialLoaded event received."); });
  interstitial->OnAdFailedToLoad.Subscribe([](const std::string& message) {
    Debug::Log("HandleInterstitialFailedToLoad event received with message: " + message);
  });
  interstitial->OnAdOpening.Subscribe(
      [] { Debug::Log("HandleInterstitialOpened event received"); });
  interstitial->OnAdClosed.Subscribe([] {
    RequestInterstitial();
    Debug::Log("HandleInterstitialClosed event received");
  });
  interstitial->OnAdLeavingApplication.Subscribe(
      [] { Debug::Log("HandleInterstitialLeftApplication event received"); });
  interstitial->LoadAd(createAdRequest());
}

// A no has a side effect: the held interstitial, even one still loading, is replaced by a new
// request, so the next check looks at a different object.
bool AdMob_Varnok::IsInterstitialReady() {
  if (interstitial && interstitial->IsLoaded()) return true;
  RequestInterstitial();
  return false;
}

void AdMob_Varnok::ShowInterstitial() {
  // Show comes first because RequestInterstitial overwrites the pointer with an ad that has yet to
  // load.
  if (interstitial) interstitial->Show();
  RequestInterstitial();
}

void AdMob_Varnok::HideBanner() {
  if (bannerView) bannerView->Hide();
}

// The pointer is kept, so HasBanner stays true after this.
void AdMob_Varnok::DestroyBanner() {
  if (bannerView) bannerView->Destroy();
}

// Clears the ids as well, so AdsIds_Varnok::OnCreate must fill them again before the next OnStart.
void AdMob_Varnok::ResetForNewRun() {
  bannerView.reset();
  interstitial.reset();
  bannerID.clear();
  interstitialID.clear();
  appId.clear();
  testDeviceId.clear();
  bannerSize = BannerSize::Banner;
  bannerPosition = BannerPosition::Bottom;
  adSize = engine::AdMobSize::Banner;
  adPosition = engine::AdMobPosition::Top;
}

}  // namespace game
