/*
 * Runs ad placements against scripted networks and compares the calls, in order, with an expected
 * list. Opening a panel asks the connectivity probe for a verdict: a quick reply runs the rules of
 * the panel's location, a slow one starts with an AdMob step, and offline nothing happens. A
 * mission end uses a waterfall: count is the position in the priority list, a failure moves it on,
 * a success sets it back to 0, and at 4 nothing is left to try. Priorities, gate and adsCount are
 * static and shared by all placements, so tests set what they depend on before opening a panel.
 */
#include "ads/adscaller_varnok.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "ads_fixture.h"

namespace {

using game::AdLocation;
using game::Adscaller_Varnok;
using game::AdsIds_Varnok;
using Calls = std::vector<std::string>;

// What one AdMob readiness check and one show look like from the network's side.
const Calls kAdMobNo = {"AdMob.Interstitial.IsLoaded(inter)", "AdMob.CreateInterstitial(inter)",
                        "AdMob.Interstitial.LoadAd(inter)"};
// A show is followed at once by the request for the next interstitial, so the last two calls
// belong to a success as well.
const Calls kAdMobShown = {"AdMob.Interstitial.IsLoaded(inter)", "AdMob.Interstitial.Show(inter)",
                           "AdMob.CreateInterstitial(inter)", "AdMob.Interstitial.LoadAd(inter)"};
const Calls kVideoNetNo = {"VideoNet.IsReady()"};
const Calls kVideoNetShown = {"VideoNet.IsReady()", "VideoNet.Show()"};
// A failed AppLovin check also asks for a preload, unlike VideoNet, whose failure is the readiness
// question alone.
const Calls kAppLovinNo = {"AppLovin.HasPreloadedInterstitial()", "AppLovin.PreloadInterstitial()"};
const Calls kAppLovinShown = {"AppLovin.HasPreloadedInterstitial()", "AppLovin.ShowInterstitial()"};
Calls Cb(const std::string& call, const std::string& location) {
  return {"Chartboost." + call + "(" + location + ")"};
}
Calls Join(std::initializer_list<Calls> parts) {
  Calls out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Which location the component last ran for. The waterfall's Chartboost step picks its place from
// these: isGameLoopEnd leads to GameLoopEnd and isStatic to Static.
struct Flags {
  bool mainMenuEnd = false, gameLoopEnd = false, isStatic = false;
};

// One row: the state before a panel opens and the results afterwards. Fields a row leaves out mean
// a mission end with a true verdict, default order, closed Chartboost gate and no ad ready. The
// rows use designated initializers, which C++ requires in declaration order, so moving a field
// here can break them.
struct Case {
  const char* what;
  AdLocation location = AdLocation::GameEnd;
  bool verdict = true;
  // Network numbers by position: 0 is Chartboost, 1 AdMob, 2 VideoNet and 3 AppLovin; the rows use
  // 4 and 5 as numbers that name no network.
  std::array<int, 4> priority = {0, 1, 2, 3};
  bool cbPromotion = false;
  std::set<std::string> cached = {};
  bool admob = false, videonet = false, applovin = false;  // ready
  int countBefore = 0;
  int adsCountBefore = 0;
  Flags flagsBefore = {};
  Calls calls = {};
  int countAfter = 0;
  int adsCountAfter = 0;
  bool paused = false;  // time scale 0 afterwards
};

class AdscallerTest : public testsupport::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // Comes after the base SetUp, which clears the probe's static instance and installs the ping
    // service.
    AddProbe();
    // The wrapper holds a loading interstitial, as it does after its start-up.
    game::AdMob_Varnok::interstitialID = "inter";
    // Called for its side effect: with no interstitial held, the check requests one. Without it a
    // placement's AdMob check would have nothing to ask IsLoaded of, and the expected lists would
    // not fit.
    game::AdMob_Varnok::IsInterstitialReady();
    ads.log->Clear();
  }
  // A placement object, created hidden and then shown (the panel opening).
  Adscaller_Varnok* Place(AdLocation location, Flags flags = {}, int count = 0) {
    auto* panel = engine::GameObject::Create("Panel");
    // Keeps the placement from running while its fields are still being set; Open is the trigger.
    panel->SetActive(false);
    auto* p = panel->AddComponent<Adscaller_Varnok>();
    p->adLocation = location;
    p->isMainMenuEnd = flags.mainMenuEnd;
    p->isGameLoopEnd = flags.gameLoopEnd;
    p->isStatic = flags.isStatic;
    p->count = count;
    return p;
  }
  // With pings answered at once, the verdict and the whole placement are finished when this
  // returns, so tests can compare results without running a frame.
  void Open(Adscaller_Varnok* p) { p->gameObject().SetActive(true); }
};

// First row traced: Chartboost is gated and fails without a call (count 1), AdMob is not loaded
// and requests anew (count 2), VideoNet shows and count returns to 0. With a second priority of 4
// the walk ends after AdMob's failure and leaves count at 1, because an unknown number is neither
// a success nor a failure.
TEST_F(AdscallerTest, PlacementsAndTheWaterfall) {
  // Stands for an earlier main-menu placement. In its row AdMob fails, count becomes 1 and that
  // position names Chartboost, whose waterfall step takes no place from this flag: it makes no
  // call and reports no failure, so the ready VideoNet is not reached.
  const Flags mainMenu{.mainMenuEnd = true};
  // In its row AdMob fails and count goes from 0 to 1. That position names Chartboost, which finds
  // its ad at Static, and the success sets count back to 0. A false verdict does not freeze the
  // game, even at a pause.
  const Flags pause{.isStatic = true};
  // With a true verdict, a pause has a fixed order of its own, VideoNet, AppLovin, AdMob, and
  // stops at the first success. It does not follow the priorities and ends at time scale 0 whether
  // or not an ad came up.
  const Case cases[] = {
      {.what = "defaults, only VideoNet ready: Chartboost fails at once, AdMob asks anew",
       .videonet = true,
       .calls = Join({kAdMobNo, kVideoNetShown}),
       .countAfter = 0,
       .adsCountAfter = 1},
      {.what = "nothing ready anywhere: four failures, AppLovin asked to preload",
       .calls = Join({kAdMobNo, kVideoNetNo, kAppLovinNo}),
       .countAfter = 4,
       .adsCountAfter = 1},
      {.what = "the next mission end after running out tries nothing",
       .admob = true,
       .videonet = true,
       .countBefore = 4,
       .adsCountBefore = 1,
       .calls = {},
       .countAfter = 4,
       .adsCountAfter = 2},
      {.what = "a first priority naming no network tries nothing",
       .priority = {5, 1, 2, 3},
       .admob = true,
       .calls = {},
       .countAfter = 0,
       .adsCountAfter = 1},
      {.what = "Chartboost second with the gate open, nothing cached",
       .priority = {1, 0, 2, 3},
       .cbPromotion = true,
       .calls = Join({kAdMobNo, Cb("HasInterstitial", "GameLoopEnd"), kVideoNetNo, kAppLovinNo}),
       .countAfter = 4,
       .adsCountAfter = 1},
      {.what = "Chartboost second with the gate open and an ad cached at the mission end",
       .priority = {1, 0, 2, 3},
       .cbPromotion = true,
       .cached = {"GameLoopEnd"},
       .calls = Join(
           {kAdMobNo, Cb("HasInterstitial", "GameLoopEnd"), Cb("ShowInterstitial", "GameLoopEnd")}),
       .countAfter = 0,
       .adsCountAfter = 1},
      {.what = "remote order 3, 1, 2, 3 tries AppLovin twice",
       .priority = {3, 1, 2, 3},
       .calls = Join({kAppLovinNo, kAdMobNo, kVideoNetNo, kAppLovinNo}),
       .countAfter = 4,
       .adsCountAfter = 1},
      {.what = "a second priority of 4 ends the waterfall after the first failure",
       .priority = {1, 4, 2, 3},
       .videonet = true,
       .calls = kAdMobNo,
       .countAfter = 1,
       .adsCountAfter = 1},
      {.what = "a success part-way resets the position",
       .applovin = true,
       .countBefore = 2,
       .calls = Join({kVideoNetNo, kAppLovinShown}),
       .countAfter = 0,
       .adsCountAfter = 1},
      {.what = "first main-menu placement of a run shows nothing",
       .location = AdLocation::MainMenu,
       .admob = true,
       .calls = {},
       .adsCountAfter = 1},
      {.what = "a later main-menu placement shows AdMob",
       .location = AdLocation::MainMenu,
       .admob = true,
       .adsCountBefore = 1,
       .calls = kAdMobShown,
       .adsCountAfter = 1},
      {.what = "main menu, gate open, cached at its place: Chartboost only",
       .location = AdLocation::MainMenu,
       .cbPromotion = true,
       .cached = {"MainMenuEnd"},
       .admob = true,
       .adsCountBefore = 1,
       .calls = Join({Cb("HasInterstitial", "MainMenuEnd"), Cb("ShowInterstitial", "MainMenuEnd")}),
       .adsCountAfter = 1},
      {.what = "selection first in a run counts and tries its ad",
       .location = AdLocation::Selection,
       .calls = kAdMobNo,
       .adsCountAfter = 1},
      {.what = "selection with the gate open and nothing at Static caches the main-menu place",
       .location = AdLocation::Selection,
       .cbPromotion = true,
       .adsCountBefore = 3,
       .calls = Join(
           {Cb("HasInterstitial", "Static"), Cb("CacheInterstitial", "MainMenuEnd"), kAdMobNo}),
       .adsCountAfter = 4},
      {.what = "pause with nothing ready still ends at time scale 0",
       .location = AdLocation::Pause,
       .calls = Join({kVideoNetNo,
                      {"AppLovin.HasPreloadedInterstitial()", "AppLovin.PreloadInterstitial()"},
                      kAdMobNo}),
       .paused = true},
      {.what = "pause with VideoNet and AppLovin ready shows VideoNet only",
       .location = AdLocation::Pause,
       .videonet = true,
       .applovin = true,
       .calls = kVideoNetShown,
       .paused = true},
      {.what = "pause with AppLovin ready",
       .location = AdLocation::Pause,
       .applovin = true,
       .calls = Join({kVideoNetNo, kAppLovinShown}),
       .paused = true},
      {.what = "false verdict at the mission end: AdMob only, no counting, no AdsShow",
       .verdict = false,
       .admob = true,
       .videonet = true,
       .calls = kAdMobShown,
       .countAfter = 0,
       .adsCountAfter = 0},
      {.what = "false verdict at a main menu that ran before: no Chartboost flag ends it",
       .location = AdLocation::MainMenu,
       .verdict = false,
       .priority = {0, 0, 2, 3},
       .cbPromotion = true,
       .cached = {"MainMenuEnd"},
       .videonet = true,
       .flagsBefore = mainMenu,
       .calls = kAdMobNo,
       .countAfter = 1},
      {.what = "false verdict skips the network at the current position",
       .location = AdLocation::Pause,
       .verdict = false,
       .priority = {1, 0, 2, 3},
       .cbPromotion = true,
       .cached = {"Static"},
       .flagsBefore = pause,
       .calls = Join({kAdMobNo, Cb("HasInterstitial", "Static"), Cb("ShowInterstitial", "Static")}),
       .countAfter = 0},
      {.what = "false verdict after running out: the AdMob step alone",
       .verdict = false,
       .videonet = true,
       .countBefore = 4,
       .calls = kAdMobNo,
       .countAfter = 4},
      {.what = "false verdict after running out, AdMob ready: its success resets the position",
       .verdict = false,
       .admob = true,
       .countBefore = 4,
       .calls = kAdMobShown,
       .countAfter = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdsIds_Varnok::AdPriority0 = c.priority[0];
    AdsIds_Varnok::AdPriority1 = c.priority[1];
    AdsIds_Varnok::AdPriority2 = c.priority[2];
    AdsIds_Varnok::AdPriority3 = c.priority[3];
    AdsIds_Varnok::CB_Promotion = c.cbPromotion;
    AdsIds_Varnok::adsCount = c.adsCountBefore;
    ads.chartboost->cached = c.cached;
    // Forces the check below to make a new request, whose outcome fillOnLoad decides; otherwise
    // the interstitial left by the previous row would be carried over.
    game::AdMob_Varnok::interstitial.reset();
    ads.admob->fillOnLoad = c.admob;
    game::AdMob_Varnok::IsInterstitialReady();  // a fresh interstitial, loaded or not
    ads.videonet->ready = c.videonet ? std::set<std::string>{""} : std::set<std::string>{};
    ads.applovin->interstitialReady = c.applovin;
    ads.admob->fillOnLoad = false;  // what is asked for now stays loading
    // A key stored by an earlier mission-end row would otherwise still be there for the check at
    // the end.
    prefs->Delete("AdsShow");
    world->SetTimeScale(1);
    // The verdict is not set directly but follows from the reply time: 10 ms counts as a working
    // connection, 500 ms does not.
    pings->answerAtOnce = c.verdict ? 10 : 500;
    ads.log->Clear();

    auto* p = Place(c.location, c.flagsBefore, c.countBefore);
    Open(p);

    EXPECT_EQ(ads.log->calls, c.calls);
    // Running out is stable: with count at 4, an AdMob failure after a false verdict leaves it at
    // 4, while a success there sets it to 0.
    EXPECT_EQ(p->count, c.countAfter);
    // With a true verdict a mission end and a selection add 1, a pause adds nothing, and the main
    // menu raises 0 to 1 but leaves 1 as it is. With a false verdict the tally does not move.
    EXPECT_EQ(AdsIds_Varnok::adsCount, c.adsCountAfter);
    EXPECT_EQ(world->timeScale() == 0, c.paused);
    const bool missionEnd = c.verdict && c.location == AdLocation::GameEnd;
    EXPECT_EQ(prefs->Has("AdsShow"), missionEnd);
    if (missionEnd) {
      EXPECT_EQ(engine::PlayerPrefs::GetInt("AdsShow"), 1);
    }
  }
}

TEST_F(AdscallerTest, LocationFlagsFollowThePlacementsAndSurviveReenabling) {
  auto* p = Place(AdLocation::GameEnd);
  Open(p);
  EXPECT_TRUE(p->isGameLoopEnd && !p->isMainMenuEnd && !p->isStatic);
  p->AdsCall(AdLocation::Pause);
  EXPECT_TRUE(p->isStatic && !p->isMainMenuEnd && !p->isGameLoopEnd);
  p->AdsCall(AdLocation::Selection);  // leaves the flags as they are
  EXPECT_TRUE(p->isStatic && !p->isMainMenuEnd && !p->isGameLoopEnd);
  p->AdsCall(AdLocation::MainMenu);
  EXPECT_TRUE(p->isMainMenuEnd && !p->isStatic && !p->isGameLoopEnd);

  // Count carries from one opening to the next.
  auto* q = Place(AdLocation::GameEnd);
  Open(q);
  EXPECT_EQ(q->count, 4);
  q->gameObject().SetActive(false);
  // An ad is available now, so the empty log below shows that the position kept from the first
  // opening stops the waterfall.
  ads.videonet->ready = {""};
  ads.log->Clear();
  Open(q);
  EXPECT_TRUE(ads.log->calls.empty());
  EXPECT_EQ(q->count, 4);
}

TEST_F(AdscallerTest, ChartboostStepsOfferedForBindingShowAtTheirOwnPlace) {
  AdsIds_Varnok::CB_Promotion = true;
  ads.chartboost->cached = {"MainMenuStart"};
  auto* p = Place(AdLocation::MainMenu);
  p->count = 3;
  p->ChartBoostInterstitalMainMenuStart();
  EXPECT_EQ(ads.log->calls, Join({Cb("HasInterstitial", "MainMenuStart"),
                                  Cb("ShowInterstitial", "MainMenuStart")}));
  EXPECT_EQ(p->count, 0);

  ads.log->Clear();
  // From 2, the Chartboost failure moves to 3, where AppLovin fails too and brings count to 4.
  p->count = 2;
  p->ChartBoostInterstitalMainMenuEnd();  // nothing there: the last position, then run out
  EXPECT_EQ(ads.log->calls, Join({Cb("HasInterstitial", "MainMenuEnd"), kAppLovinNo}));
  EXPECT_EQ(p->count, 4);

  // The direct mission-end placement: Chartboost, then the pause rules.
  ads.log->Clear();
  ads.chartboost->cached.clear();
  ads.applovin->interstitialReady = true;
  p->ShowGameEndAd();
  EXPECT_EQ(ads.log->calls,
            Join({Cb("HasInterstitial", "GameLoopEnd"), Cb("CacheInterstitial", "GameLoopEnd"),
                  kVideoNetNo, kAppLovinShown}));
}

TEST_F(AdscallerTest, NetworkExceptionsAreCaughtWhereTheyHappenAndTheGameGoesOn) {
  struct Row {
    const char* what;
    AdLocation location;
    const char* throwing;
    std::string logged;  // the one error line
    // A throwing step leaves count at its own position. VideoNet, for instance, is reached after
    // Chartboost and AdMob have failed, so it throws at 2 and AppLovin is not asked.
    int countAfter;
    bool paused;
  } rows[] = {
      {"a VideoNet step: logged, the waterfall stops there", AdLocation::GameEnd,
       "VideoNet.IsReady", "VideoNet.IsReady() failed", 2, false},
      {"an AppLovin step", AdLocation::GameEnd, "AppLovin.PreloadInterstitial",
       "AppLovin.PreloadInterstitial() failed", 3, false},
      {"an AdMob step", AdLocation::GameEnd, "AdMob.CreateInterstitial",
       "AdMob.CreateInterstitial(inter) failed", 1, false},
      {"a Chartboost step: caught by the dispatch", AdLocation::GameEnd,
       "Chartboost.HasInterstitial", "Chartboost.HasInterstitial(GameLoopEnd) failed", 0, false},
      {"a direct placement logs the exception", AdLocation::MainMenu, "Chartboost.HasInterstitial",
       "Exception: Chartboost.HasInterstitial(MainMenuEnd) failed", 0, false},
      {"the pause still freezes the game", AdLocation::Pause, "VideoNet.IsReady",
       "Exception: VideoNet.IsReady() failed", 0, true},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    log.clear();
    world->SetTimeScale(1);
    // Opens the gate so that the Chartboost steps really make their call and can throw.
    AdsIds_Varnok::CB_Promotion = true;
    // Not 0, as the first main-menu placement of a run would end before reaching a network.
    AdsIds_Varnok::adsCount = 1;
    ads.chartboost->throwOn.clear();
    ads.videonet->throwOn.clear();
    ads.applovin->throwOn.clear();
    ads.admob->throwOn.clear();
    // The name goes to all four doubles; it carries the network's prefix, so only the matching one
    // throws.
    for (auto* d : std::initializer_list<testsupport::ScriptedCalls*>{
             ads.chartboost.get(), ads.videonet.get(), ads.applovin.get(), ads.admob.get()})
      d->throwOn.insert(r.throwing);

    auto* p = Place(r.location);
    Open(p);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, engine::LogLevel::Error);
    EXPECT_EQ(log[0].text, r.logged);
    EXPECT_EQ(p->count, r.countAfter);
    EXPECT_EQ(world->timeScale() == 0, r.paused);
    if (r.location == AdLocation::GameEnd) {
      EXPECT_EQ(AdsIds_Varnok::adsCount, 2);
    }
  }
  // The last row froze the game; time has to run again for the frames below.
  world->SetTimeScale(1);
  RunFrames(3);  // the frame loop goes on
}

TEST_F(AdscallerTest, NoConnectionMeansNothingAtAll) {
  GoOffline();
  ads.admob->fillOnLoad = true;
  for (AdLocation where :
       {AdLocation::MainMenu, AdLocation::Selection, AdLocation::Pause, AdLocation::GameEnd}) {
    // Rules out the main menu's first-placement rule as a reason for the silence.
    AdsIds_Varnok::adsCount = 1;
    Open(Place(where));
    RunFrames(2);
  }
  // Reachability is settled before a ping is sent, so an offline placement leaves the probe idle.
  EXPECT_TRUE(pings->started.empty());
  EXPECT_TRUE(ads.log->calls.empty());
  EXPECT_EQ(AdsIds_Varnok::adsCount, 1);
  EXPECT_EQ(world->timeScale(), 1.0f);
  EXPECT_FALSE(prefs->Has("AdsShow"));
}

TEST_F(AdscallerTest, TheVerdictComesAtAFrameEndAndABusyProbeDropsTheSecondPlacement) {
  pings->answerAtOnce.reset();
  ads.videonet->ready = {""};
  auto* first = Place(AdLocation::GameEnd);
  auto* second = Place(AdLocation::Pause);
  Open(first);
  Open(second);  // the probe is busy with the first
  // The second request is dropped, not queued: after the answer only the first placement runs.
  EXPECT_EQ(pings->started.size(), 1u);
  EXPECT_TRUE(ads.log->calls.empty());
  first->gameObject().SetActive(false);  // closing the panel does not cancel its verdict
  pings->Last()->Answer(30);
  RunFrames(1);
  EXPECT_EQ(ads.log->calls, Join({kAdMobNo, kVideoNetShown}));
  EXPECT_EQ(world->timeScale(), 1.0f);  // the pause placement never ran
  EXPECT_EQ(second->count, 0);
}

// A pause differs from a mission end here: its verdict takes effect only if the panel is open when
// it arrives, since freezing after the player resumed would stop a running game. Only the state at
// that moment matters, so closing and reopening before the reply still leads to an ad.
TEST_F(AdscallerTest, APauseVerdictAfterThePlayerResumedNeitherFreezesNorShowsAnAd) {
  const struct {
    const char* what;
    bool closed, reopened;
    int replyMs;  // 30: a true verdict; 500: a false one
    bool placed;  // an ad shown and, on a true verdict, the game frozen
  } cases[] = {{"still open", false, false, 30, true},
               {"closed", true, false, 30, false},
               {"closed, false verdict", true, false, 500, false},
               {"closed and opened again", true, true, 30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Time::SetTimeScale(1);
    pings->answerAtOnce.reset();
    ads.videonet->ready = {""};
    ads.admob->fillOnLoad = true;
    // Holds a filled interstitial ready, so that a false verdict would have an AdMob ad to show if
    // the closed panel did not prevent it.
    game::AdMob_Varnok::IsInterstitialReady();
    RunFrames(1);
    ads.log->Clear();
    auto* p = Place(AdLocation::Pause);
    Open(p);
    if (c.closed) p->gameObject().SetActive(false);
    if (c.reopened) Open(p);  // the probe is still busy: this asks nothing new
    pings->Last()->Answer(c.replyMs);
    RunFrames(1);
    EXPECT_EQ(!ads.log->calls.empty(), c.placed);
    EXPECT_FLOAT_EQ(world->timeScale(), c.placed && c.replyMs == 30 ? 0.0f : 1.0f);
  }
}

TEST_F(AdscallerTest, APlacementDestroyedBeforeItsVerdictDoesNothing) {
  pings->answerAtOnce.reset();
  auto* p = Place(AdLocation::GameEnd);
  Open(p);
  engine::Destroy(&p->gameObject());
  // Lets the destruction take effect before the ping is answered; the verdict then finds no
  // placement.
  RunFrames(1);
  pings->Last()->Answer(30);
  RunFrames(2);
  EXPECT_TRUE(ads.log->calls.empty());
  EXPECT_FALSE(prefs->Has("AdsShow"));
}

TEST_F(AdscallerTest, WithoutAProbeInTheSceneNothingIsPlacedAndTheReasonIsLogged) {
  engine::Destroy(&game::CheckInternetPing_Varnok::_instance->gameObject());
  RunFrames(1);
  Open(Place(AdLocation::Pause));
  EXPECT_TRUE(ads.log->calls.empty());
  // Without a verdict the pause does not freeze the game either.
  EXPECT_EQ(world->timeScale(), 1.0f);
  EXPECT_TRUE(LoggedError("Adscaller_Varnok: no connectivity probe in the scene; no ad placed"));
}

}  // namespace
