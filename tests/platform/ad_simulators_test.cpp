/*
 * Checks the local simulators that answer for four ad networks when nothing else is installed. The
 * tests of a single network install its simulator with short, fixed timings, request an ad, run
 * the world past the fill delay and then past the show time. Results are read from the readiness
 * queries, from the events or texts sent to the game, and from the list of overlays on screen. Ads
 * are used up by a show, so a second show needs a new fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/ad_overlays.h"
#include "platform/ads/admob.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"
#include "support/world_fixture.h"

namespace {

using engine::AdSimulatorSettings;

// Tests run 0.6 s to pass the 0.5 s fill and 2.1 s to pass the 2 s show, so the rounding of time
// to frames does not decide a result. A fill rate of 1 grants every request, which keeps chance
// out of the tests.
constexpr AdSimulatorSettings kFast{.fillSeconds = 0.5, .fillRate = 1.0, .showSeconds = 2.0};
// A rate of 0 refuses every request, while the delays stay the same.
constexpr AdSimulatorSettings kNoFill{.fillSeconds = 0.5, .fillRate = 0.0, .showSeconds = 2.0};

// Keeps the texts in order of arrival. It is a component because the simulator is told only the
// name of an object and has to find the receiver on it.
struct Receiver : engine::Component, engine::AppLovinEventReceiver {
  std::vector<std::string> texts;
  void onAppLovinEventReceived(const std::string& ev) override { texts.push_back(ev); }
};

class AdSimulatorsTest : public testsupport::WorldTest {};

TEST_F(AdSimulatorsTest, NoNetworkInstalledMeansTheLocalSimulators) {
  EXPECT_NE(dynamic_cast<engine::ChartboostSimulator*>(&engine::Chartboost::Current()), nullptr);
  EXPECT_NE(dynamic_cast<engine::AdMobSimulator*>(&engine::AdMob::Current()), nullptr);
  EXPECT_NE(dynamic_cast<engine::VideoNetSimulator*>(&engine::VideoNet::Current()), nullptr);
  EXPECT_NE(dynamic_cast<engine::AppLovinSimulator*>(&engine::AppLovin::Current()), nullptr);
  // Asked again, the same one answers.
  EXPECT_EQ(&engine::Chartboost::Current(), world->Service<engine::Chartboost>());
}

// The fill is pending at 0.4 s and done at 0.4 + 0.2 = 0.6 s. Ads are cached per location, so
// filling "Static" leaves "GameLoopEnd" empty.
TEST_F(AdSimulatorsTest, ChartboostCachesAfterTheFillDelayAndAShowEmptiesTheLocation) {
  auto cb = engine::ChartboostSimulator::Install(*world, kFast);
  cb->CacheInterstitial("Static");
  EXPECT_FALSE(cb->HasInterstitial("Static"));
  RunSeconds(0.4);
  EXPECT_FALSE(cb->HasInterstitial("Static"));
  RunSeconds(0.2);
  EXPECT_TRUE(cb->HasInterstitial("Static"));
  EXPECT_FALSE(cb->HasInterstitial("GameLoopEnd"));

  cb->ShowInterstitial("GameLoopEnd");  // nothing cached there: nothing shown
  EXPECT_TRUE(engine::AdOverlaysOnScreen(*world).empty());
  cb->ShowInterstitial("Static");
  // The location is empty as soon as the show begins, not when the ad closes.
  EXPECT_FALSE(cb->HasInterstitial("Static"));
  ASSERT_EQ(engine::AdOverlaysOnScreen(*world).size(), 1u);
  EXPECT_EQ(engine::AdOverlaysOnScreen(*world)[0].network, "Chartboost");
  RunSeconds(2.1);
  EXPECT_TRUE(engine::AdOverlaysOnScreen(*world).empty());

  auto empty = engine::ChartboostSimulator::Install(*world, kNoFill);
  empty->CacheInterstitial("Static");
  // Twice the fill delay, so an empty location here means a refused request and not one still
  // pending.
  RunSeconds(1);
  EXPECT_FALSE(empty->HasInterstitial("Static"));
}

TEST_F(AdSimulatorsTest, AdMobInterstitialLoadsShowsOpensAndClosesInOrderEvenWhenDropped) {
  auto sim = engine::AdMobSimulator::Install(*world, kFast);
  std::vector<std::string> events;
  auto inter = sim->CreateInterstitial("unit");
  inter->OnAdLoaded.Subscribe([&] { events.push_back("loaded"); });
  inter->OnAdOpening.Subscribe([&] { events.push_back("opening"); });
  inter->OnAdClosed.Subscribe([&] { events.push_back("closed"); });
  // If this early call opened anything, an "opening" would stand before "loaded" in the events
  // below.
  inter->Show();  // not loaded: nothing
  inter->LoadAd({});
  EXPECT_FALSE(inter->IsLoaded());
  RunSeconds(0.6);
  EXPECT_TRUE(inter->IsLoaded());
  inter->Show();
  EXPECT_FALSE(inter->IsLoaded());
  // From here on the simulator has to keep the ad and its subscribers alive by itself, or "closed"
  // would never arrive.
  inter.reset();  // the game drops its handle right after the show
  RunFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening"}));
  EXPECT_EQ(engine::AdOverlaysOnScreen(*world).size(), 1u);
  RunSeconds(2.1);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_TRUE(engine::AdOverlaysOnScreen(*world).empty());
}

TEST_F(AdSimulatorsTest, AdMobBannerLoadsOrFailsWithAMessageAndStaysUntilHiddenOrDestroyed) {
  auto sim = engine::AdMobSimulator::Install(*world, kFast);
  std::vector<std::string> events;
  auto banner = sim->CreateBanner("b", engine::AdMobSize::Banner, engine::AdMobPosition::Bottom);
  banner->OnAdLoaded.Subscribe([&] { events.push_back("loaded"); });
  banner->OnAdOpening.Subscribe([&] { events.push_back("opening"); });
  banner->OnAdLeavingApplication.Subscribe([&] { events.push_back("left"); });
  banner->OnAdClosed.Subscribe([&] { events.push_back("closed"); });
  banner->LoadAd({});
  RunSeconds(0.6);
  ASSERT_EQ(engine::AdOverlaysOnScreen(*world).size(), 1u);
  EXPECT_EQ(engine::AdOverlaysOnScreen(*world)[0].text, "Banner at bottom");
  // The click opens the advertiser's page and leaves the game, which gives "opening" and "left";
  // "closed" follows once the 2 s show time is over. The banner itself stays on screen until Hide.
  EXPECT_TRUE(sim->ClickBanner());
  RunSeconds(2.1);
  EXPECT_EQ(events, (std::vector<std::string>{"loaded", "opening", "left", "closed"}));
  banner->Hide();
  EXPECT_TRUE(engine::AdOverlaysOnScreen(*world).empty());
  banner->Destroy();
  EXPECT_FALSE(sim->ClickBanner());

  // Changes the installed simulator in place, so the next request is refused with a message.
  sim->settings().fillRate = 0;
  std::string message;
  auto failing = sim->CreateBanner("b", engine::AdMobSize::Banner, engine::AdMobPosition::Top);
  failing->OnAdFailedToLoad.Subscribe([&](const std::string& m) { message = m; });
  failing->LoadAd({});
  RunSeconds(0.6);
  EXPECT_EQ(message, "No fill");
}

TEST_F(AdSimulatorsTest, AdMobHandleOutlivingItsWorldDoesNothing) {
  auto sim = engine::AdMobSimulator::Install(*world, kFast);
  auto banner = sim->CreateBanner("b", engine::AdMobSize::Banner, engine::AdMobPosition::Top);
  auto inter = sim->CreateInterstitial("i");
  // Both handles remain while the test's simulator handle is dropped and the world is replaced.
  // The calls below must neither reach into the old world nor crash; IsLoaded is the only one with
  // a result to compare.
  sim.reset();
  world = &engine::World::Fresh();
  banner->LoadAd({});
  banner->Destroy();
  inter->LoadAd({});
  inter->Show();
  EXPECT_FALSE(inter->IsLoaded());
}

TEST_F(AdSimulatorsTest, VideoNetFillsAfterInitializeAndReportsTheResultAfterTheShow) {
  auto vn = engine::VideoNetSimulator::Install(*world, kFast);
  EXPECT_FALSE(vn->IsReady());
  RunSeconds(1);
  EXPECT_FALSE(vn->IsReady());  // not initialized: nothing fills
  // Initialize starts the fill of the default placement, while a named one starts to fill at the
  // first IsReady call for it. Both are therefore ready after the same 0.6 s.
  vn->Initialize("game", false);
  EXPECT_FALSE(vn->IsReady("rewardedVideo"));  // asking starts the fill of a named placement
  RunSeconds(0.6);
  EXPECT_TRUE(vn->IsReady());
  EXPECT_TRUE(vn->IsReady("rewardedVideo"));

  std::vector<engine::VideoNetResult> results;
  vn->Show("rewardedVideo", [&](engine::VideoNetResult r) { results.push_back(r); });
  // A show uses up only its own placement; the default one stays ready.
  EXPECT_FALSE(vn->IsReady("rewardedVideo"));
  EXPECT_TRUE(vn->IsReady());
  RunSeconds(1);
  EXPECT_TRUE(results.empty());  // still on screen
  // Together with the second before it this makes 2.1 s, just past the end of the show, which is
  // when the result is reported.
  RunSeconds(1.1);
  EXPECT_EQ(results, std::vector{engine::VideoNetResult::Finished});
  // No new request is made, so the placement has to refill on its own after the show.
  RunSeconds(0.6);
  EXPECT_TRUE(vn->IsReady("rewardedVideo"));  // refilled

  // This placement was never asked for and has no ad. The callback still runs, with Failed, so a
  // game waiting for the result is not left hanging.
  vn->Show("elsewhere", [&](engine::VideoNetResult r) { results.push_back(r); });
  RunFrames(1);
  EXPECT_EQ(results.back(), engine::VideoNetResult::Failed);
}

TEST_F(AdSimulatorsTest, AppLovinSendsItsTextsToTheReceiverByNameInOrder) {
  auto al = engine::AppLovinSimulator::Install(*world, kFast);
  auto* receiver = engine::GameObject::Create("AppLovinReceiver")->AddComponent<Receiver>();
  al->PreloadInterstitial();  // before initialization: nothing loads
  RunSeconds(1);
  EXPECT_FALSE(al->HasPreloadedInterstitial());
  al->SetSdkKey("key");
  al->InitializeSdk();
  al->SetEventReceiver("AppLovinReceiver");
  al->PreloadInterstitial();
  al->LoadRewardedVideo();
  RunSeconds(0.6);
  EXPECT_TRUE(al->HasPreloadedInterstitial());
  EXPECT_TRUE(al->IsRewardedVideoReady());
  // Both ads are ready, but only the interstitial announces its load; a filled rewarded video
  // sends no text.
  EXPECT_EQ(receiver->texts, std::vector<std::string>{"LOADEDINTER"});

  receiver->texts.clear();
  al->ShowInterstitial();
  RunSeconds(2.1);
  EXPECT_EQ(receiver->texts, (std::vector<std::string>{"DISPLAYEDINTER", "HIDDENINTER"}));

  receiver->texts.clear();
  al->ShowRewardedVideo();
  RunFrames(1);
  EXPECT_EQ(engine::AdOverlaysOnScreen(*world).size(), 1u);
  RunSeconds(2.1);
  // The reward text comes after the video has stopped and before the ad is hidden, so a receiver
  // may act on the reward before it sees the closing text.
  EXPECT_EQ(receiver->texts,
            (std::vector<std::string>{"DISPLAYEDINTER", "VIDEOBEGAN", "VIDEOSTOPPED",
                                      "REWARDAPPROVEDINFO|10|coins", "HIDDENINTER"}));
  EXPECT_FALSE(al->IsRewardedVideoReady());

  al->settings().fillRate = 0;
  receiver->texts.clear();
  al->LoadRewardedVideo();
  RunSeconds(0.6);
  // Unlike a successful load, a refused rewarded video does send a text.
  EXPECT_EQ(receiver->texts, std::vector<std::string>{"LOADFAILED"});
}

}  // namespace
