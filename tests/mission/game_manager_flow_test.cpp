// The complete sequence's counts, pause and resume, the leaving buttons and the statistics.
#include <string>
#include <vector>

#include "mission/game_manager_fixture.h"

namespace game::missiontest {
namespace {

using engine::Vec3;

// Every value a label shows, in order, sampled once a frame.
struct LabelTrace {
  // Not owned: a trace must not be sampled once the scene that holds the label is gone.
  const engine::Text* text;
  std::vector<std::string> values;
  void Sample() {
    // Repeats collapse into one entry, so a value held over many frames counts once, while one
    // replaced within a frame is never seen. Callers therefore run frames no longer than the
    // label's own step.
    if (values.empty() || values.back() != text->text) values.push_back(text->text);
  }
};

// The total climbs in steps of a fiftieth of the balance, rounded down but at least 1, and then
// shows the exact balance. 12345 / 50 gives 246, so fifty steps reach 12300 and 12345 follows; 49
// / 50 gives 0, so the step becomes 1 and 49 steps suffice. Zero and negative balances skip the
// counting.
TEST_F(GameManagerTest, CompleteCountsTheTotalUpAndStoresIt) {
  const struct {
    int balance;
    int steps;  // distinct counting values before the exact one
    int stepSize;
  } cases[] = {{1000, 50, 20}, {12345, 50, 246}, {50, 50, 1}, {49, 49, 1}, {0, 0, 0}, {-300, 0, 0}};
  constexpr float kStep = 0.02f;  // one counting step a frame
  for (const auto& c : cases) {
    // GoogleTest has already run SetUp once; calling it again gives each case a new world and
    // recorder, so nothing carries over from the case before.
    SetUp();
    SCOPED_TRACE(c.balance);
    Load(1, 0, 0, c.balance);
    M().MissionComplete();
    LabelTrace total{M().coinsTextGameComplete.get(), {}};
    // 400 frames of 0.02 s are 8 s, enough for the one-second wait before the panel, the earlier
    // counts and the fifty steps.
    for (int i = 0; i < 400; ++i) {
      world->Frame(kStep);
      total.Sample();
    }
    // The fixture's placeholder is still up on the first sampled frame, because the total is
    // counted only later in the sequence.
    std::vector<std::string> expected{"-"};
    for (int i = 1; i <= c.steps; ++i)
      expected.push_back("Total Coins: " + std::to_string(i * c.stepSize));
    // The exact balance is a separate entry only when the last step missed it: 50 * 20 is already
    // 1000, and adding it again would expect a repeat that the trace collapses.
    if (expected.back() != "Total Coins: " + std::to_string(c.balance))
      expected.push_back("Total Coins: " + std::to_string(c.balance));
    EXPECT_EQ(total.values, expected);
    EXPECT_EQ(M().coinsEarnedText->text, "Coins Earned: 0");
    EXPECT_EQ(M().levelCompleteRewardText->text, "Level Complete Reward: 0");
    EXPECT_EQ(Stored("Coins"), c.balance);
  }
}

TEST_F(GameManagerTest, CompleteSequenceRevealsTheStarsThenCountsWithItsSounds) {
  // Must precede Load, because Build reads it while the scene loads to decide how many star images
  // to create.
  starCount = 3;
  Load(0, 0, 0, 1000);
  RunUntil(3);
  M().MissionComplete();
  const double t0 = world->time();
  for (auto& star : M().stars) EXPECT_EQ(star->sprite, M().starGrey);
  auto& music = *SoundManager::instance->bgAudioSource;
  // Half of the 0.8 the fixture gives the music; the full volume is back once the sequence is
  // over.
  EXPECT_FLOAT_EQ(music.volume(), 0.4f);
  auto shownStars = [&] {
    int n = 0;
    for (auto& star : M().stars) n += star->gameObject().activeSelf();
    return n;
  };
  const std::string frozen = M().timerText->text;

  // With 0.25 s frames this is the last frame before the one-second mark, so the panel must still
  // be hidden here.
  RunUntil(t0 + 0.75);
  EXPECT_FALSE(M().missionCompletePanel->activeSelf());
  EXPECT_TRUE(M().gameplayPanel->activeSelf());
  RunUntil(t0 + 1.0);
  EXPECT_TRUE(M().missionCompletePanel->activeSelf());
  EXPECT_FALSE(M().gameplayPanel->activeSelf());
  EXPECT_FALSE(M().vehicleObj->activeSelf());
  EXPECT_EQ(shownStars(), 1);
  // The second star is due at 1.8 s, between the frames at 1.75 and 2.0, so only the first is up
  // here.
  RunUntil(t0 + 1.75);
  EXPECT_EQ(shownStars(), 1);
  RunUntil(t0 + 2.0);  // 0.8 s per star, on the next frame
  EXPECT_EQ(shownStars(), 2);
  RunUntil(t0 + 3.0);
  EXPECT_EQ(shownStars(), 3);
  EXPECT_FLOAT_EQ(music.volume(), 0.4f);
  RunUntil(t0 + 30);
  EXPECT_FLOAT_EQ(music.volume(), 0.8f);
  EXPECT_EQ(M().timerText->text, frozen);  // the countdown stopped
  EXPECT_EQ(M().coinsTextGameComplete->text, "Total Coins: 1000");

  // One pop for each star, then one counting sound each for the earned coins, the level reward and
  // the total.
  EXPECT_EQ(Sfx(), (std::vector<std::string>{"complete", "pop", "pop", "pop", "counting",
                                             "counting", "counting"}));
  // The first two counts stop their sound; the total's keeps going.
  const auto playing = SoundManager::instance->soundsAudioSource->PlayingClips();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0]->name, "counting");
}

TEST_F(GameManagerTest, PauseHoldsTheCountdownAndResumeRestoresTheVehicle) {
  Load(0);
  RunUntil(10);
  // Distinct components show that the whole vector is saved and restored; the 4 along z is
  // measured again as distance after resuming.
  Body()->SetVelocity({3, 0, 4});
  const int left = M().timeLeft;
  const std::string shown = M().timerText->text;
  M().Pause();
  EXPECT_TRUE(M().isPaused);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.0f);
  EXPECT_TRUE(M().pausePanel->activeSelf());
  EXPECT_FALSE(M().gameplayPanel->activeSelf());
  EXPECT_FALSE(M().vehicleObj->activeSelf());
  EXPECT_EQ(M().velocity, Vec3(3, 0, 4));

  // RunUntil waits on game time, which stands still at time scale 0, so it would use up its whole
  // frame limit here.
  RunSeconds(30);
  EXPECT_EQ(M().timeLeft, left);
  EXPECT_EQ(M().timerText->text, shown);
  EXPECT_DOUBLE_EQ(world->time(), 10.0);
  // The body may lose its motion while its object is inactive; the saved velocity comes back.
  Body()->SetVelocity({0, 0, 0});

  M().Resume();
  EXPECT_FALSE(M().isPaused);
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  EXPECT_FALSE(M().pausePanel->activeSelf());
  EXPECT_TRUE(M().gameplayPanel->activeSelf());
  EXPECT_TRUE(M().vehicleObj->activeSelf());
  EXPECT_EQ(Body()->velocity(), Vec3(3, 0, 4));
  const Vec3 from = M().vehicleObj->transform().position();
  RunUntil(11);
  // The countdown ticks on the quarter second, so exactly one tick, at 10.25, falls between 10 and
  // 11.
  EXPECT_EQ(M().timeLeft, left - 1);
  EXPECT_NEAR(M().vehicleObj->transform().position().z - from.z, 4.0f, 0.1f);
  EXPECT_EQ(Played("click"), 2);

  // The paused half minute counts neither on the clock nor as play time.
  RunUntil(kFrame + 151.0);
  EXPECT_TRUE(M().isGameOver);
  EXPECT_EQ(Stored("GameTime"), 151);
}

// The ad object is enabled by Home and Restart unless the mission is paused, and never by Next,
// even after a completed mission. Each button also clicks once and loads one scene.
TEST_F(GameManagerTest, LeavingButtonsEnableTheMissionEndPlacementOnlyFromARunningOrEndedMission) {
  enum class Before { Running, Paused, Complete, Failed };
  enum class Button { Home, Restart, Next };
  const struct {
    Before before;
    Button button;
    bool placement;
    const char* scene;
  } cases[] = {
      {Before::Paused, Button::Home, false, "home"},
      {Before::Complete, Button::Home, true, "home"},
      {Before::Running, Button::Home, true, "home"},
      {Before::Paused, Button::Restart, false, "TimedMission"},
      {Before::Failed, Button::Restart, true, "TimedMission"},
      {Before::Complete, Button::Next, false, "TimedMission"},
      {Before::Paused, Button::Next, false, "TimedMission"},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(::testing::Message()
                 << static_cast<int>(c.before) << " " << static_cast<int>(c.button));
    Load(0, 1);
    RunUntil(5);
    if (c.before == Before::Paused) M().Pause();
    if (c.before == Before::Complete) M().MissionComplete();
    if (c.before == Before::Failed) M().MissionFail(2);
    // Lets the end panels appear; a paused case gains no game time from it.
    RunSeconds(5);
    // Pause has already clicked in some cases, so only the increase belongs to the button under
    // test.
    const int clicks = Played("click");
    switch (c.button) {
      case Button::Home:
        M().Home();
        break;
      case Button::Restart:
        M().Restart();
        break;
      case Button::Next:
        M().Next();
        break;
    }
    // Read before the next frame: once the new scene loads, M() is another manager whose probe
    // starts again at 0.
    EXPECT_EQ(AdEnables(), c.placement ? 1 : 0);
    EXPECT_EQ(Played("click"), clicks + 1);
    RunFrames(1);
    EXPECT_EQ(world->ActiveScene().name, c.scene);
    // The first load by the test and the one the button asked for.
    EXPECT_EQ(world->sceneLoads(), 2);
  }
}

TEST_F(GameManagerTest, NextSelectsTheFollowingLevelUpToTheLast) {
  // Five level templates make 4 the last index, so 4 stays put; 9, already past the end, is left
  // as it is and not pulled back.
  const struct { int level, selected; } cases[] = {{0, 1}, {3, 4}, {4, 4}, {9, 9}};
  for (const auto& c : cases) {
    SetUp();
    Load(0, c.level);
    M().Next();
    // The selection is stored before the load happens, which is how the reloaded mission picks it
    // up.
    EXPECT_EQ(PlayerPrefsHandler::SelectedLevel(), c.selected) << c.level;
    RunFrames(1);
    EXPECT_EQ(M().currentLevel, c.selected) << c.level;  // the reloaded mission
  }
}

TEST_F(GameManagerTest, PlayTimeCountsEachSecondOfTheMissionOnce) {
  // 300 s of mission, then the scene goes: however the mission ends, its seconds are counted
  // once, and the time on an end panel is not play time.
  enum class End { Complete, Fail, None };
  const struct {
    const char* what;
    End end;
    double panelSeconds;
  } ends[] = {{"complete, unloaded at once", End::Complete, 0},
              {"complete, unloaded from its panel", End::Complete, 20},
              {"failed, unloaded from its panel", End::Fail, 20},
              {"left while running", End::None, 0}};
  for (const auto& c : ends) {
    SetUp();
    SCOPED_TRACE(c.what);
    // 650 + 300 gives 950. Counting the mission twice would give 1250, which passes 1200 and would
    // also make achievement 3 available.
    engine::PlayerPrefs::SetInt("GameTime", 650);
    // Mode 1 has no countdown; mode 0 would have failed by itself after 151 s.
    Load(1);
    RunUntil(300);
    if (c.end == End::Complete) M().MissionComplete();
    if (c.end == End::Fail) M().MissionFail(2);
    RunUntil(300 + c.panelSeconds);
    // Unloading is the only event that can count the time of a mission left while running; for an
    // ended one it must add nothing.
    M().Restart();
    RunFrames(1);
    EXPECT_EQ(Stored("GameTime"), 950);
    EXPECT_EQ(Stored("Achievement1Available", 0), 1);
    EXPECT_EQ(Stored("Achievement3Available", 0), 0);  // 1200 s are not reached
  }

  const struct {
    int stored;
    bool claimed;
    int a1, a3;
  } cases[] = {{899, false, 1, 0}, {900, false, 1, 1}, {900, true, 0, 0}};
  // 899 + 300 stops at 1199, one short of achievement 3, and 900 + 300 reaches it exactly. Claimed
  // achievements are not made available again, though the time still adds up.
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.stored);
    engine::PlayerPrefs::SetInt("GameTime", c.stored);
    if (c.claimed) {
      engine::PlayerPrefs::SetInt("Achievement1Claimed", 1);
      engine::PlayerPrefs::SetInt("Achievement3Claimed", 1);
    }
    Load(1);
    RunUntil(300.75);  // whole seconds only
    M().MissionFail(2);
    EXPECT_EQ(Stored("GameTime"), c.stored + 300);
    EXPECT_EQ(Stored("Achievement1Available", 0), c.a1);
    EXPECT_EQ(Stored("Achievement3Available", 0), c.a3);
  }
}

TEST_F(GameManagerTest, EarningsStatisticMakesAchievement5AvailableAt50000) {
  const struct {
    int stored;
    int earned;  // coins gained during the mission
    bool fail;
    bool claimed;
    int after;
    int available;
  } cases[] = {
      {49999, 0, true, false, 49999, 0},     {50000, 0, true, false, 50000, 1},
      {20000, 30000, true, false, 50000, 1}, {19999, 30000, true, false, 49999, 0},
      {50000, 0, false, false, 50000, 1},    {49999, 0, false, false, 49999, 0},
      {60000, 5000, true, true, 60000, 0},   {60000, 0, false, true, 60000, 0},
  };
  // Gains are measured from the 1000 coins the mission starts with: 20000 stored plus 30000 gained
  // reaches 50000 exactly, while 19999 falls one short. Once the achievement is claimed the
  // statistic stops growing, so 60000 plus 5000 stays 60000.
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(::testing::Message() << c.stored << " " << c.earned << " " << c.fail);
    engine::PlayerPrefs::SetInt("GameEarnings", c.stored);
    if (c.claimed) engine::PlayerPrefs::SetInt("Achievement5Claimed", 1);
    Load(0);
    RunUntil(2);
    M().coins += c.earned;
    if (c.fail) {
      M().MissionFail(2);
    } else {
      M().MissionComplete();
    }
    // Leaves time for either end sequence to finish before the stored values are read.
    RunUntil(20);
    EXPECT_EQ(Stored("GameEarnings"), c.after);
    EXPECT_EQ(Stored("Achievement5Available", 0), c.available);
    if (c.fail) {
      EXPECT_EQ(Stored("Coins"), 1000);  // a failed mission stores no balance
    }
  }
}

}  // namespace
}  // namespace game::missiontest
