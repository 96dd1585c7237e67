/*
 * Drives the AdMob wrapper against a recording double and checks what the network is asked for, in
 * which order and under which ids. A test sets the wrapper's static configuration, adds the
 * component and runs one frame, which triggers the initialization and the first two requests. It
 * then raises ad events or calls the static methods and compares the log. The configuration and
 * the held ads are static and outlive the component, so the fixture resets the wrapper before and
 * after each test.
 */
#include "ads/admob_varnok.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads_fixture.h"

namespace {

using engine::AdMobPosition;
using engine::AdMobSize;
using game::AdMob_Varnok;
using game::BannerPosition;
using game::BannerSize;
using Calls = std::vector<std::string>;

class AdMobWrapperTest : public testsupport::AdsTest {
 protected:
  // The wrapper after its first run, with the ids the configuration hands over.
  AdMob_Varnok* StartWrapper(std::string appId = "app") {
    // The statics have to be in place before the frame below, because the first run reads them
    // when it initializes AdMob and makes its requests.
    AdMob_Varnok::appId = std::move(appId);
    AdMob_Varnok::bannerID = "banner";
    AdMob_Varnok::interstitialID = "inter";
    AdMob_Varnok::testDeviceId = "test-device";
    auto* w = engine::GameObject::Create("AdMob")->AddComponent<AdMob_Varnok>();
    RunFrames(1);
    return w;
  }
  // The newest banner asked for; back() needs at least one, so this is for use after a request.
  testsupport::AdMobDouble::Banner& Banner() { return *ads.admob->banners.back(); }
  testsupport::AdMobDouble::Interstitial& Inter() { return *ads.admob->Current(); }
  // Counts by the full log text, so only requests under the id that StartWrapper sets are
  // included.
  int Requests() const { return ads.log->Count("AdMob.CreateInterstitial(inter)"); }
};

TEST_F(AdMobWrapperTest, FirstRunInitializesAndRequestsABannerAndAnInterstitial) {
  auto* w = StartWrapper();
  EXPECT_EQ(ads.log->calls, (Calls{"AdMob.Initialize(app)", "AdMob.CreateBanner(banner)",
                                   "AdMob.Banner.LoadAd(banner)", "AdMob.CreateInterstitial(inter)",
                                   "AdMob.Interstitial.LoadAd(inter)"}));
  // Each request names the one test device and nothing else.
  ASSERT_EQ(Banner().requests.size(), 1u);
  EXPECT_EQ(Banner().requests[0].testDevices, std::vector<std::string>{"test-device"});
  EXPECT_EQ(Inter().requests[0].testDevices, std::vector<std::string>{"test-device"});
  EXPECT_EQ(AdMob_Varnok::interstitial.get(), &Inter());

  // Ref turns false once its object is destroyed, so it can tell whether the scene change took the
  // wrapper along; a raw pointer could not.
  engine::Ref<AdMob_Varnok> kept(w);
  world->RegisterScene("Next", 2, [] {});
  world->LoadScene("Next");
  RunFrames(1);
  EXPECT_TRUE(kept);  // lives for the whole run
}

TEST_F(AdMobWrapperTest, WithoutAnApplicationIdAdMobIsNotInitializedButStillRequested) {
  StartWrapper("");
  // The log prints the id between the parentheses, so an initialization with the empty id would
  // appear exactly like this.
  EXPECT_FALSE(ads.log->Has("AdMob.Initialize()"));
  EXPECT_TRUE(ads.log->Has("AdMob.CreateBanner(banner)"));
  EXPECT_TRUE(ads.log->Has("AdMob.CreateInterstitial(inter)"));
}

TEST_F(AdMobWrapperTest, BannerPositionAndSizeMapByName) {
  struct Row {
    BannerPosition position;
    AdMobPosition admob;
  } positions[] = {
      {BannerPosition::Bottom, AdMobPosition::Bottom},
      {BannerPosition::Top, AdMobPosition::Top},
      {BannerPosition::TopLeft, AdMobPosition::TopLeft},
      {BannerPosition::TopRight, AdMobPosition::TopRight},
      {BannerPosition::BottomLeft, AdMobPosition::BottomLeft},
      {BannerPosition::BottomRight, AdMobPosition::BottomRight},
      {BannerPosition::Center, AdMobPosition::Center},
  };
  // Each pass adds another wrapper to the same world, and Banner() picks the banner of the latest
  // one.
  for (auto& r : positions) {
    SCOPED_TRACE(static_cast<int>(r.position));
    AdMob_Varnok::bannerPosition = r.position;
    StartWrapper();
    EXPECT_EQ(Banner().position, r.admob);
  }
  // Bottom is 0 in the game and 1 at AdMob.
  EXPECT_EQ(static_cast<int>(AdMob_Varnok::ToAdMobPosition(BannerPosition{0})), 1);
  // The reverse pair: game value 1 comes out as AdMob's 0. A plain cast between the two enums
  // would swap these positions.
  EXPECT_EQ(static_cast<int>(AdMob_Varnok::ToAdMobPosition(BannerPosition{1})), 0);

  struct SizeRow {
    BannerSize size;
    AdMobSize admob;
  } sizes[] = {
      {BannerSize::Banner, AdMobSize::Banner},
      {BannerSize::SmartBanner, AdMobSize::SmartBanner},
      {BannerSize::MediumRectangle, AdMobSize::MediumRectangle},
      {BannerSize::IABBanner, AdMobSize::IABBanner},
      {BannerSize::Leaderboard, AdMobSize::Leaderboard},
  };
  for (auto& r : sizes) {
    SCOPED_TRACE(static_cast<int>(r.size));
    AdMob_Varnok::bannerSize = r.size;
    StartWrapper();
    EXPECT_EQ(Banner().size, r.admob);
  }
}

TEST_F(AdMobWrapperTest, AnInterstitialKeepsLoadingThroughChecksShowsAndCloses) {
  StartWrapper();
  auto* startUp = &Inter();

  // Two negative checks: two requests, the second replacing the first.
  EXPECT_FALSE(AdMob_Varnok::IsInterstitialReady());
  auto* firstCheck = &Inter();
  EXPECT_FALSE(AdMob_Varnok::IsInterstitialReady());
  EXPECT_NE(firstCheck, startUp);
  EXPECT_NE(&Inter(), firstCheck);
  EXPECT_EQ(AdMob_Varnok::interstitial.get(), &Inter());
  // One request from the start-up and one from each negative check: 1 + 2 = 3.
  EXPECT_EQ(Requests(), 3);

  // A positive check asks for nothing; the show asks for the next one at once.
  auto& loaded = Inter();
  // Marks the current interstitial as filled by hand. The reference stays on this object, since
  // Inter() names its replacement after the show while the close event must come from the ad that
  // was shown.
  loaded.loaded = true;
  EXPECT_TRUE(AdMob_Varnok::IsInterstitialReady());
  EXPECT_EQ(Requests(), 3);
  AdMob_Varnok::ShowInterstitial();
  EXPECT_EQ(loaded.shows, 1);
  EXPECT_EQ(Requests(), 4);
  auto* afterShow = &Inter();
  EXPECT_NE(afterShow, &loaded);

  // Its close asks again; that request replaces the one made at the show.
  loaded.OnAdClosed.Raise();
  EXPECT_EQ(Requests(), 5);
  EXPECT_NE(&Inter(), afterShow);
  EXPECT_EQ(AdMob_Varnok::interstitial.get(), &Inter());
  EXPECT_TRUE(Logged("HandleInterstitialClosed event received"));
}

TEST_F(AdMobWrapperTest, EveryEventWritesItsLogLine) {
  StartWrapper();
  // Both ads are bound once, before the rows run. The interstitial's OnAdClosed row makes the
  // wrapper request a new one, so calling Inter() inside the lambdas would send the last row to a
  // different object.
  auto& banner = Banner();
  auto& inter = Inter();
  struct Row {
    std::function<void()> raise;
    std::string line;
  } rows[] = {
      {[&] { banner.OnAdLoaded.Raise(); }, "HandleAdLoaded event received."},
      {[&] { banner.OnAdFailedToLoad.Raise("No fill"); },
       "HandleFailedToReceiveAd event received with message: No fill"},
      {[&] { banner.OnAdOpening.Raise(); }, "HandleAdOpened event received"},
      {[&] { banner.OnAdClosed.Raise(); }, "HandleAdClosed event received"},
      {[&] { banner.OnAdLeavingApplication.Raise(); }, "HandleAdLeftApplication event received"},
      {[&] { inter.OnAdLoaded.Raise(); }, "HandleInterstitialLoaded event received."},
      {[&] { inter.OnAdFailedToLoad.Raise("Network error: 3"); },
       "HandleInterstitialFailedToLoad event received with message: Network error: 3"},
      {[&] { inter.OnAdOpening.Raise(); }, "HandleInterstitialOpened event received"},
      {[&] { inter.OnAdClosed.Raise(); }, "HandleInterstitialClosed event received"},
      {[&] { inter.OnAdLeavingApplication.Raise(); },
       "HandleInterstitialLeftApplication event received"},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.line);
    log.clear();
    r.raise();
    // Exactly one line per event; ASSERT stops here when the log is empty, before log[0] is read.
    // The level is Plain for the failure events too.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, engine::LogLevel::Plain);
    EXPECT_EQ(log[0].text, r.line);
  }
}

TEST_F(AdMobWrapperTest, HideDestroyAndANewBannerAtTheConfiguredPlace) {
  AdMob_Varnok::HideBanner();  // nothing requested yet: nothing happens
  AdMob_Varnok::DestroyBanner();
  EXPECT_TRUE(ads.log->calls.empty());

  AdMob_Varnok::bannerPosition = BannerPosition::TopLeft;
  StartWrapper();
  auto* first = &Banner();
  ads.log->Clear();
  AdMob_Varnok::HideBanner();
  AdMob_Varnok::DestroyBanner();
  EXPECT_TRUE(first->hidden && first->destroyed);
  EXPECT_TRUE(AdMob_Varnok::bannerView);  // the reference stays set
  // The static position is still TopLeft and applies to the new banner. Although bannerView is
  // still set, the log below shows no second Hide or Destroy.
  AdMob_Varnok::RequestBanner();
  EXPECT_NE(&Banner(), first);
  EXPECT_EQ(Banner().position, AdMobPosition::TopLeft);
  EXPECT_EQ(ads.log->calls, (Calls{"AdMob.Banner.Hide(banner)", "AdMob.Banner.Destroy(banner)",
                                   "AdMob.CreateBanner(banner)", "AdMob.Banner.LoadAd(banner)"}));
}

}  // namespace
