/*
 * Calls the operations of the ad facade one by one and compares the exact sequence of network
 * calls, log lines and toasts that each produces. Network doubles are told what is ready or
 * cached, an operation runs, and the shared call log then shows which network was asked, in which
 * order, and whether an ad was shown or only requested. Creating a facade makes calls of its own,
 * so tests of single operations clear the log after creating it. Rewards are counted through the
 * pay-out connection and not by the facade.
 */
#include "ads/show_ads_varnok.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ads_fixture.h"

namespace {

using engine::VideoNetResult;
using game::ShowAds_Varnok;
using Calls = std::vector<std::string>;

class ShowAdsTest : public testsupport::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // Log lines go into the call log too, so their place among the network calls is seen.
    engine::Debug::SetSink([this](const engine::LogEntry& e) {
      // The entry is also kept whole, since the call log holds only its text and the VideoNet
      // results are checked for their level too.
      log.push_back(e);
      ads.log->calls.push_back("Log: " + e.text);
    });
  }
  // A facade with hidden indicators, created and run once (its Chartboost preparation).
  ShowAds_Varnok* Facade(std::set<std::string> cached = {"MainMenuEnd", "MainMenuStart", "Static",
                                                         "GameLoopEnd"}) {
    // The cached set must be filled before the frame below, in which the facade asks about each
    // location. With the default set it finds all four cached and requests nothing.
    ads.chartboost->cached = std::move(cached);
    auto* f = engine::GameObject::Create("Ads")->AddComponent<ShowAds_Varnok>();
    f->simple = engine::GameObject::Create("Simple");
    f->rewarded = engine::GameObject::Create("Rewarded");
    // Both indicators start hidden, so an operation that shows one is noticed.
    f->simple->SetActive(false);
    f->rewarded->SetActive(false);
    RunFrames(1);
    return f;
  }
  // Toast texts since the last mark; every toast of the facade is a short one.
  void MarkToasts() { toastMark = device->toasts().size(); }
  // Reading does not move the mark: a second call returns the same toasts again until MarkToasts()
  // is called.
  std::vector<std::string> NewToasts() const {
    std::vector<std::string> out;
    for (size_t i = toastMark; i < device->toasts().size(); ++i) {
      EXPECT_EQ(device->toasts()[i].length, engine::ToastLength::Short);
      out.push_back(device->toasts()[i].text);
    }
    return out;
  }
  size_t toastMark = 0;
};

// The four locations are asked about in a fixed order, and a cache request directly follows the
// question that found nothing. Only MainMenuStart adds a log line, and only when it is requested:
// with MainMenuStart and GameLoopEnd cached, four questions lead to two requests and no log line.
TEST_F(ShowAdsTest, FirstRunCachesChartboostWhereNothingIsCached) {
  struct Row {
    std::set<std::string> cached;
    Calls calls;
  } rows[] = {
      {{},
       {"Chartboost.HasInterstitial(MainMenuEnd)", "Chartboost.CacheInterstitial(MainMenuEnd)",
        "Chartboost.HasInterstitial(MainMenuStart)", "Chartboost.CacheInterstitial(MainMenuStart)",
        "Log: Cache ChartBoost MM Start", "Chartboost.HasInterstitial(Static)",
        "Chartboost.CacheInterstitial(Static)", "Chartboost.HasInterstitial(GameLoopEnd)",
        "Chartboost.CacheInterstitial(GameLoopEnd)"}},
      {{"MainMenuStart", "GameLoopEnd"},
       {"Chartboost.HasInterstitial(MainMenuEnd)", "Chartboost.CacheInterstitial(MainMenuEnd)",
        "Chartboost.HasInterstitial(MainMenuStart)", "Chartboost.HasInterstitial(Static)",
        "Chartboost.CacheInterstitial(Static)", "Chartboost.HasInterstitial(GameLoopEnd)"}},
      {{"MainMenuEnd", "MainMenuStart", "Static", "GameLoopEnd"},
       {"Chartboost.HasInterstitial(MainMenuEnd)", "Chartboost.HasInterstitial(MainMenuStart)",
        "Chartboost.HasInterstitial(Static)", "Chartboost.HasInterstitial(GameLoopEnd)"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.calls.size());
    ads.log->Clear();
    Facade(r.cached);
    EXPECT_EQ(ads.log->calls, r.calls);
  }
}

TEST_F(ShowAdsTest, TheFirstLiveFacadeIsTheInstance) {
  auto* first = Facade();
  auto* second = Facade();
  EXPECT_EQ(ShowAds_Varnok::Instance.get(), first);
  engine::Destroy(&first->gameObject());
  RunFrames(1);
  // The second facade is still alive but does not move up when the first is destroyed. The place
  // stays free until a new facade is created, so the third one gets it.
  auto* third = Facade();
  EXPECT_EQ(ShowAds_Varnok::Instance.get(), third);
  EXPECT_NE(third, second);
}

TEST_F(ShowAdsTest, RewardedVideoChoice) {
  struct Row {
    const char* what;
    bool applovin, videonet;
    Calls calls;
    std::vector<std::string> toasts;
  } rows[] = {
      {"both ready: AppLovin, VideoNet untouched",
       true,
       true,
       {"AppLovin.IsRewardedVideoReady()", "AppLovin.ShowRewardedVideo()"},
       {}},
      {"only VideoNet",
       false,
       true,
       {"AppLovin.IsRewardedVideoReady()", "VideoNet.IsReady(rewardedVideo)",
        "VideoNet.Show(rewardedVideo)"},
       {}},
      {"neither",
       false,
       false,
       {"AppLovin.IsRewardedVideoReady()", "VideoNet.IsReady(rewardedVideo)"},
       {"Video ad not available at this time"}},
  };
  // One facade serves every row, so its Chartboost questions are over before the first row clears
  // the log.
  auto* f = Facade();
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    ads.log->Clear();
    MarkToasts();
    ads.applovin->rewardedReady = r.applovin;
    ads.videonet->ready =
        r.videonet ? std::set<std::string>{"rewardedVideo"} : std::set<std::string>{};
    // AppLovin is asked first, and VideoNet is not even asked when AppLovin has a video. The toast
    // appears only when both have said no.
    f->ShowRewardedAd();
    EXPECT_EQ(ads.log->calls, r.calls);
    EXPECT_EQ(NewToasts(), r.toasts);
    EXPECT_EQ(rewardsPaid, 0);  // AppLovin pays on approval, VideoNet on its result
  }
}

// Each known result has its own log line and toast, and a failure is the only one logged as an
// error. A value outside the known results, such as the 7 in the last row, is ignored: no line, no
// toast, no pay-out.
TEST_F(ShowAdsTest, VideoNetResultsPayOnlyAFinishedVideo) {
  struct Row {
    VideoNetResult result;
    std::vector<engine::LogEntry> lines;
    std::vector<std::string> toasts;
    int paid;
  } rows[] = {
      {VideoNetResult::Failed,
       {{engine::LogLevel::Error, "The ad failed to be shown."}},
       {"The ad failed to load"},
       0},
      {VideoNetResult::Skipped,
       {{engine::LogLevel::Plain, "The ad was skipped before reaching the end."}},
       {"try again to get reward"},
       0},
      {VideoNetResult::Finished,
       {{engine::LogLevel::Plain, "The ad was successfully shown."}},
       {"Reward hase added"},
       1},
      {static_cast<VideoNetResult>(7), {}, {}, 0},
  };
  auto* f = Facade();
  ads.videonet->ready = {"rewardedVideo"};
  for (auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.result));
    log.clear();
    MarkToasts();
    rewardsPaid = 0;
    // The video has to be shown first, so that the double has a result to report back to the
    // facade.
    f->ShowVideoNetRewardedAd();
    ads.videonet->Finish(r.result);
    ASSERT_EQ(log.size(), r.lines.size());
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].level, r.lines[i].level);
      EXPECT_EQ(log[i].text, r.lines[i].text);
    }
    EXPECT_EQ(NewToasts(), r.toasts);
    EXPECT_EQ(rewardsPaid, r.paid);
  }
  // The reward toast comes after the pay-out.
  game::RewardedAdPayout::Connect([this] {
    ++rewardsPaid;
    EXPECT_TRUE(NewToasts().empty());
    return true;
  });
  // Skips the toasts of the rows above. The callback would then find a new toast only if the
  // facade announced the reward before paying it.
  MarkToasts();
  ShowAds_Varnok::HandleShowResult(VideoNetResult::Finished);
}

// One call either shows or requests, not both: an ad that was missing is cached for a later call
// and does not appear by itself.
TEST_F(ShowAdsTest, ChartboostOperationsShowWhatIsCachedAndAskForTheRest) {
  struct Row {
    void (ShowAds_Varnok::*op)();
    const char* location;
  } rows[] = {
      {&ShowAds_Varnok::ChartBoostMMEnd, "MainMenuEnd"},
      {&ShowAds_Varnok::ChartBoostGLEnd, "GameLoopEnd"},
      {&ShowAds_Varnok::ChartBoostStatic, "Static"},
  };
  auto* f = Facade();
  game::AdsIds_Varnok::CB_Promotion = false;  // the facade ignores the gate
  for (auto& r : rows) {
    SCOPED_TRACE(r.location);
    // Builds the argument part of the logged calls: for Static it is "(Static)", which gives
    // "Chartboost.ShowInterstitial(Static)".
    const std::string at = std::string("(") + r.location + ")";
    ads.chartboost->cached = {r.location};
    ads.log->Clear();
    (f->*r.op)();
    EXPECT_EQ(ads.log->calls,
              (Calls{"Chartboost.HasInterstitial" + at, "Chartboost.ShowInterstitial" + at}));
    ads.chartboost->cached.clear();
    ads.log->Clear();
    (f->*r.op)();
    EXPECT_EQ(ads.log->calls,
              (Calls{"Chartboost.HasInterstitial" + at, "Chartboost.CacheInterstitial" + at}));
  }

  ads.log->Clear();
  // Nothing is cached at this point, because the last row of the loop cleared the set. This
  // operation differs from the three above in logging its steps, and its "Shown" line comes after
  // the show call.
  f->ChartBoost();
  EXPECT_EQ(ads.log->calls,
            (Calls{"Log: ChartBoost MainMenuStart", "Chartboost.HasInterstitial(MainMenuStart)",
                   "Log: ChartBoost not available MainMenuStart",
                   "Chartboost.CacheInterstitial(MainMenuStart)"}));
  ads.chartboost->cached = {"MainMenuStart"};
  ads.log->Clear();
  f->ChartBoost();
  EXPECT_EQ(
      ads.log->calls,
      (Calls{"Log: ChartBoost MainMenuStart", "Chartboost.HasInterstitial(MainMenuStart)",
             "Chartboost.ShowInterstitial(MainMenuStart)", "Log: ChartBoost Shown MainMenuStart"}));
}

TEST_F(ShowAdsTest, VideoNetInterstitialShowsItsIndicatorOnlyWhenReady) {
  auto* f = Facade();
  ads.log->Clear();
  // With no ad ready the facade only asks, and the indicator stays hidden.
  f->ShowVideoNet();
  EXPECT_FALSE(f->simple->activeSelf());
  EXPECT_EQ(ads.log->calls, Calls{"VideoNet.IsReady()"});

  ads.videonet->ready = {""};
  ads.log->Clear();
  f->ShowVideoNet();
  EXPECT_TRUE(f->simple->activeSelf());
  EXPECT_EQ(ads.log->calls, (Calls{"VideoNet.IsReady()", "VideoNet.Show()"}));

  // Switched on by hand, while the simple indicator is still on from the ad above, so hiding is
  // seen on both.
  f->rewarded->SetActive(true);
  ads.log->Clear();
  f->ShowVungle();  // hides both, calls no network
  EXPECT_FALSE(f->simple->activeSelf());
  EXPECT_FALSE(f->rewarded->activeSelf());
  EXPECT_TRUE(ads.log->calls.empty());

  f->ShowVideoNetRewardedAd();  // "rewardedVideo" not ready: nothing
  EXPECT_EQ(ads.log->calls, Calls{"VideoNet.IsReady(rewardedVideo)"});
}

// The AdMob operations work on a banner or interstitial that has to be created first, while the
// AppLovin ones ask the network each time whether an ad is ready.
TEST_F(ShowAdsTest, AdMobAndAppLovinOperations) {
  auto* f = Facade();
  // The ids are set before any request because the created ads carry them, and they come back in
  // each logged AdMob call.
  game::AdMob_Varnok::bannerID = "banner";
  game::AdMob_Varnok::interstitialID = "inter";
  ads.log->Clear();
  // Without a banner, hiding and destroying do nothing and are no error.
  f->DestroyAdMobBanner();  // no banner requested yet
  f->HideAdMobBanner();
  EXPECT_TRUE(ads.log->calls.empty());

  f->AdMobBanner();
  f->HideAdMobBanner();
  f->DestroyAdMobBanner();
  EXPECT_EQ(ads.log->calls, (Calls{"AdMob.CreateBanner(banner)", "AdMob.Banner.LoadAd(banner)",
                                   "AdMob.Banner.Hide(banner)", "AdMob.Banner.Destroy(banner)"}));

  ads.log->Clear();
  f->AdMobInterstitial();  // not loaded: the check asks for one
  // Current() is the interstitial that the call above had created. Marking it loaded lets the next
  // call show it, after which another is created and loaded for the following time.
  ads.admob->Current()->loaded = true;
  f->AdMobInterstitial();
  EXPECT_EQ(ads.log->calls,
            (Calls{"AdMob.CreateInterstitial(inter)", "AdMob.Interstitial.LoadAd(inter)",
                   "AdMob.Interstitial.IsLoaded(inter)", "AdMob.Interstitial.Show(inter)",
                   "AdMob.CreateInterstitial(inter)", "AdMob.Interstitial.LoadAd(inter)"}));

  ads.log->Clear();
  f->ShowAppLovin();
  // Unlike ShowRewardedAd(), this does not fall back to VideoNet: when AppLovin has no video, the
  // question is the only call made.
  f->ShowAppLovinRewarded();
  ads.applovin->interstitialReady = true;
  ads.applovin->rewardedReady = true;
  f->ShowAppLovin();
  f->ShowAppLovinRewarded();
  f->ShowAppLovinBanner();
  f->HideAppLovinBanner();
  // Hiding and destroying the AppLovin banner together lead to a single HideBanner() call, so the
  // three banner operations leave two entries in the log.
  f->DestroyAppLovinBanner();
  EXPECT_EQ(ads.log->calls,
            (Calls{"AppLovin.HasPreloadedInterstitial()", "AppLovin.IsRewardedVideoReady()",
                   "AppLovin.HasPreloadedInterstitial()", "AppLovin.ShowInterstitial()",
                   "AppLovin.IsRewardedVideoReady()", "AppLovin.ShowRewardedVideo()",
                   "AppLovin.ShowBanner(Center,Bottom)", "AppLovin.HideBanner()"}));
}

}  // namespace
