/*
 * Feeds AppLovin event texts to a live handler and checks what each one changes: the calls sent
 * back to AppLovin, the master volume, the adShowing flag, the retry count and the reward pay-out.
 * The fixture starts one handler in the GamePlay scene and empties the call log, so a test sees
 * only the reactions to its own events. Texts go in through the AppLovin double; results are read
 * from the call log, the audio double, the saved preferences and static game state. The handler
 * remembers earlier events, so the order of the texts matters: an approval with no video shown
 * before it pays nothing.
 */
#include "ads/lovin_varnok.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads_fixture.h"

namespace {

using game::AppController_Varnok;
using game::Lovin_Varnok;
using Calls = std::vector<std::string>;

class LovinTest : public testsupport::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    world->RegisterScene("MainMenu", 1, [] {});
    world->RegisterScene("GamePlay", 2, [] {});
    world->LoadSceneNow("GamePlay");
    // The key has to be in place before the handler exists, because its first run passes it to
    // SetSdkKey.
    Lovin_Varnok::sdkKey = "key";
    handler = engine::GameObject::Create("AppLovinHandler")->AddComponent<Lovin_Varnok>();
    RunFrames(1);
    // Drops the start-up calls, among them a LoadRewardedVideo() that Requests() would otherwise
    // count.
    ads.log->Clear();
  }
  void Send(const std::string& text) { ads.applovin->Send(text); }
  int Requests() const { return ads.log->Count("AppLovin.LoadRewardedVideo()"); }

  Lovin_Varnok* handler = nullptr;
};

TEST_F(LovinTest, FirstRunStartsAppLovinRegistersByNameAndSurvivesSceneLoads) {
  ads.log->Clear();
  // The receiver name given to AppLovin is the name of the handler's own object, so this one
  // differs from the fixture's.
  auto* second = engine::GameObject::Create("Receiver")->AddComponent<Lovin_Varnok>();
  RunFrames(1);
  EXPECT_EQ(
      ads.log->calls,
      (Calls{"AppLovin.SetSdkKey(key)", "AppLovin.InitializeSdk()", "AppLovin.LoadRewardedVideo()",
             "AppLovin.SetEventReceiver(Receiver)", "AppLovin.PreloadInterstitial()"}));
  engine::Ref<Lovin_Varnok> kept(second);
  world->LoadScene("MainMenu");
  RunFrames(1);
  EXPECT_TRUE(kept);
}

struct EventCase {
  const char* text;
  Calls calls;                    // AppLovin calls made in reaction
  std::optional<float> volume;    // the master volume afterwards; unset: left at 0.5
  std::optional<bool> adShowing;  // unset: left as it was
  int paid = 0;
  bool marker = false;  // "a" written
};

TEST_F(LovinTest, EachEventTextAndItsReaction) {
  // The reward text is also found inside a longer text, and its marker is written even when the
  // fields are malformed. A pay-out needs a valid amount and a third field, but the size of the
  // amount does not matter: 0, 2.5 and 10 each pay once. The sign does: 0 pays, -0 is refused.
  const EventCase cases[] = {
      {"REWARDAPPROVEDINFO|10|coins", {"AppLovin.LoadRewardedVideo()"}, 1.0f, {}, 1, true},
      {"REWARDAPPROVEDINFO|2.5|coins|extra", {"AppLovin.LoadRewardedVideo()"}, 1.0f, {}, 1, true},
      {"reward: REWARDAPPROVEDINFO|7|gems", {"AppLovin.LoadRewardedVideo()"}, 1.0f, {}, 1, true},
      {"REWARDAPPROVEDINFO|10", {}, 1.0f, {}, 0, true},  // two fields: volume back, no pay
      {"REWARDAPPROVEDINFO|ten|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO||coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|0|coins", {"AppLovin.LoadRewardedVideo()"}, 1.0f, {}, 1, true},
      {"REWARDAPPROVEDINFO| 3.25 |coins", {"AppLovin.LoadRewardedVideo()"}, 1.0f, {}, 1, true},
      // An amount is a finite, non-negative decimal.
      {"REWARDAPPROVEDINFO|nan|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|NaN|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|inf|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|+infinity|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|-5|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|-0|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|1e999|coins", {}, {}, {}, 0, true},
      {"REWARDAPPROVEDINFO|0x10|coins", {}, {}, {}, 0, true},
      {"DISPLAYEDINTER", {"AppLovin.PreloadInterstitial()"}, 0.0f, false},
      {"VIDEOBEGAN", {"AppLovin.PreloadInterstitial()"}, 0.0f, false},
      {"HIDDENINTER", {}, 1.0f, true},
      {"VIDEOSTOPPED", {}, 1.0f, true},
      {"LOADEDINTER", {}, {}, {}},
      {"LOADFAILED", {"AppLovin.LoadRewardedVideo()"}, {}, {}},
      {"DISPLAYEDINTER ", {}, {}, {}},  // whole-text matches only
      {"displayedinter", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Goes before the resets below because it changes the volume and the flag and makes a preload
    // call itself. It also allows one pay-out, so a row can pay whatever the row before it did.
    Send("VIDEOBEGAN");  // each text arrives while a video is on screen
    ads.log->Clear();
    // 0.5 is neither of the two values the handler writes, 0 and 1, so a write of either is seen.
    engine::AudioListener::SetVolume(0.5f);
    prefs->Delete("a");
    rewardsPaid = 0;
    // Start from the opposite of what is expected, so a write is seen.
    const bool showingBefore = c.adShowing ? !*c.adShowing : true;
    AppController_Varnok::adShowing = showingBefore;

    Send(c.text);
    EXPECT_EQ(ads.log->calls, c.calls);
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), c.volume.value_or(0.5f));
    EXPECT_EQ(AppController_Varnok::adShowing, c.adShowing.value_or(showingBefore));
    EXPECT_EQ(rewardsPaid, c.paid);
    EXPECT_EQ(engine::PlayerPrefs::GetString("a", ""), c.marker ? "rewarded ad is called" : "");
  }
}

TEST_F(LovinTest, AnAdOnScreenMutesTheGameAndItsEndRestoresFullVolume) {
  engine::AudioListener::SetVolume(0.3f);  // what the settings screen left
  // Cleared after the 0.3 is set, so the list holds the handler's own writes only.
  audio->masterWrites.clear();
  Send("DISPLAYEDINTER");
  EXPECT_FALSE(AppController_Varnok::adShowing);
  Send("HIDDENINTER");
  EXPECT_TRUE(AppController_Varnok::adShowing);
  EXPECT_EQ(audio->masterWrites, (std::vector<float>{0.0f, 1.0f}));  // 1, not the 0.3 before
}

TEST_F(LovinTest, FailedLoadsAreRetriedAHundredTimesOutsideTheMenuAndAlwaysInIt) {
  // Each retry adds one to the count, and at 100 the retries stop: failures 101 to 150 make no
  // request.
  for (int i = 0; i < 150; ++i) Send("LOADFAILED");
  EXPECT_EQ(Requests(), 100);
  EXPECT_EQ(handler->count, 100);
  EXPECT_EQ(handler->ActiveSceneName.name, "GamePlay");

  // Any event while the menu is active starts the count again.
  world->LoadScene("MainMenu");
  RunFrames(1);
  ads.log->Clear();
  // In the menu each failure first sets the count to 0 and then adds its own retry, so the count
  // never reaches the limit and ends at 1.
  for (int i = 0; i < 150; ++i) Send("LOADFAILED");
  EXPECT_EQ(Requests(), 150);
  EXPECT_EQ(handler->count, 1);

  world->LoadScene("GamePlay");
  RunFrames(1);
  ads.log->Clear();
  Send("LOADEDINTER");  // counted on from 1, not reset
  // The count goes from 1 to 100 with the first 99 failures; the other 51 are ignored.
  for (int i = 0; i < 150; ++i) Send("LOADFAILED");
  EXPECT_EQ(Requests(), 99);
}

TEST_F(LovinTest, OneShownVideoPaysOnceWhateverTheNumberOfApprovals) {
  Send("REWARDAPPROVEDINFO|10|coins");  // no video was shown
  EXPECT_EQ(rewardsPaid, 0);
  for (int video = 1; video <= 2; ++video) {
    Send("DISPLAYEDINTER");
    Send("VIDEOBEGAN");
    Send("VIDEOSTOPPED");
    // The first approval uses up the video's single pay-out. The two after it, and the one after
    // HIDDENINTER, neither pay nor ask for another video.
    for (int i = 0; i < 3; ++i) Send("REWARDAPPROVEDINFO|10|coins");
    Send("HIDDENINTER");
    Send("REWARDAPPROVEDINFO|10|coins");
    EXPECT_EQ(rewardsPaid, video);
  }
  EXPECT_EQ(Requests(), 2);  // the next rewarded video, once per paid one
}

TEST_F(LovinTest, WithoutAConnectionOnlyLoadingEventsAreIgnored) {
  GoOffline();
  // A count other than 0 makes a reset visible.
  handler->count = 5;
  world->LoadScene("MainMenu");
  RunFrames(1);
  ads.log->Clear();
  audio->masterWrites.clear();
  for (const char* text : {"LOADEDINTER", "LOADFAILED"}) Send(text);
  EXPECT_TRUE(ads.log->calls.empty());
  EXPECT_EQ(handler->count, 5);  // not even the menu's reset
  // The scene name is noted only when an event is handled, and none has been so far.
  EXPECT_EQ(handler->ActiveSceneName.name, "");

  // A rewarded video that ends while offline: muted while on screen, sound back and paid after.
  AppController_Varnok::adShowing = true;
  Send("DISPLAYEDINTER");
  Send("VIDEOBEGAN");
  EXPECT_FALSE(AppController_Varnok::adShowing);
  Send("VIDEOSTOPPED");
  Send("REWARDAPPROVEDINFO|10|coins");
  Send("HIDDENINTER");
  EXPECT_TRUE(AppController_Varnok::adShowing);
  EXPECT_EQ(audio->masterWrites.back(), 1.0f);
  EXPECT_EQ(rewardsPaid, 1);
  EXPECT_EQ(engine::PlayerPrefs::GetString("a", ""), "rewarded ad is called");
  EXPECT_EQ(handler->count, 0);  // a handled event in the menu starts the retries again
  EXPECT_EQ(handler->ActiveSceneName.name, "MainMenu");
}

}  // namespace
