// Start-up, the countdown by mode, and the rules that end a mission.
#include <string>
#include <vector>

#include "mission/game_manager_fixture.h"
#include "profile/keys.h"

namespace game::missiontest {
namespace {

using engine::Vec3;

TEST_F(GameManagerTest, StartUpPlacesTheChosenVehicleAndShowsTheBalance) {
  engine::Time::SetTimeScale(0);  // as a paused mission left it
  Load(/*mode=*/0, /*level=*/2, /*vehicle=*/2, /*balance=*/1234);
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  EXPECT_EQ(device->sleepTimeout(), engine::SleepTimeout::NeverSleep);
  ASSERT_TRUE(M().vehicleObj);
  EXPECT_EQ(M().vehicleObj->name, "Car2");
  EXPECT_EQ(M().vehicleObj->transform().position(), kStart);
  EXPECT_EQ(M().vehicleTransform.position, kStart);
  EXPECT_EQ(M().currentLevel, 2);
  EXPECT_EQ(M().currentVehicle, 2);
  EXPECT_EQ(M().coins, 1234);
  EXPECT_EQ(M().startCoins, 1234);
  EXPECT_EQ(M().coinsTextGameplay->text, "1234");
  EXPECT_TRUE(M().gameplayPanel->activeSelf());
  EXPECT_FALSE(M().isGameOver);
}

TEST_F(GameManagerTest, VehicleIndexWithoutTemplateIsReportedAndTheButtonsStillWork) {
  Load(0, 0, /*vehicle=*/3);
  EXPECT_TRUE(LoggedError("GameManager: no vehicle template at index 3; no vehicle placed"));
  EXPECT_FALSE(M().vehicleObj);
  M().Pause();
  M().Resume();
  M().MissionComplete();
  RunUntil(5);
  EXPECT_TRUE(M().missionCompletePanel->activeSelf());
}

TEST_F(GameManagerTest, ArcadeCountdownShowsEachSecondAndTimesOutAfter151Seconds) {
  Load(0);
  EXPECT_TRUE(M().coinsObj->activeSelf());
  EXPECT_TRUE(Timer()->activeSelf());
  // Every value the timer shows, with the game time it first appeared at.
  std::vector<std::string> shown;
  std::vector<double> at;
  while (!M().isGameOver && world->time() < 200) {
    world->Frame(kFrame);
    if (shown.empty() || shown.back() != M().timerText->text) {
      shown.push_back(M().timerText->text);
      at.push_back(world->time());
    }
  }
  ASSERT_EQ(shown.size(), 150u);
  EXPECT_EQ(shown.front(), "2 : 30");
  EXPECT_DOUBLE_EQ(at[0], kFrame);        // one frame after start
  EXPECT_DOUBLE_EQ(at[1], kFrame + 2.0);  // 2 : 30 stays up for two seconds
  EXPECT_EQ(shown[1], "2 : 29");
  EXPECT_EQ(shown[150 - 65], "1 : 5");
  EXPECT_EQ(shown[150 - 60], "1 : 0");
  EXPECT_EQ(shown[150 - 9], "0 : 9");
  EXPECT_EQ(shown.back(), "0 : 1");  // 0 : 0 is never shown

  // The fail comes at once: one frame plus 151 s after start.
  EXPECT_DOUBLE_EQ(world->time(), kFrame + 151.0);
  EXPECT_EQ(M().timeLeft, 0);
  EXPECT_FALSE(M().gameplayPanel->activeSelf());
  EXPECT_FALSE(M().missionFailPanel->activeSelf());
  EXPECT_EQ(M().coinsTextGameover->text, "Coins: 1000");
  EXPECT_EQ(Headline(), "Time's Up");
  EXPECT_EQ(Stored("GameTime"), 151);

  // The failed screen follows one second later.
  RunUntil(kFrame + 151.75);
  EXPECT_FALSE(M().missionFailPanel->activeSelf());
  RunUntil(kFrame + 152.0);
  EXPECT_TRUE(M().missionFailPanel->activeSelf());
  EXPECT_FALSE(M().vehicleObj->activeSelf());
  EXPECT_EQ(Played("counting"), 1);
  EXPECT_EQ(Stored("Coins"), 1000);
}

TEST_F(GameManagerTest, ModesSetUpTheirCountdownCoinDisplayAndTemplate) {
  const struct {
    int mode;
    const char* first;
    int seconds;
    bool coinDisplay;
  } cases[] = {{0, "2 : 30", 150, true},
               {2, "2 : 0", 120, false},
               {3, "2 : 0", 120, false},
               {7, "2 : 0", 120, false}};
  for (const auto& c : cases) {
    SetUp();
    Load(c.mode);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(M().coinsObj->activeSelf(), c.coinDisplay);
    EXPECT_TRUE(Timer()->activeSelf());
    auto* copy = engine::GameObject::Find("CoinsMode");
    EXPECT_EQ(copy != nullptr, !c.coinDisplay);
    if (copy) {
      EXPECT_EQ(copy->transform().position(), kCoinModeAt);
    }
    world->Frame(kFrame);
    EXPECT_EQ(M().timerText->text, c.first);
    RunUntil(kFrame + c.seconds + 1.0 - kFrame);
    EXPECT_FALSE(M().isGameOver);
    RunUntil(kFrame + c.seconds + 1.0);
    EXPECT_TRUE(M().isGameOver);
    EXPECT_EQ(Headline(), "Time's Up");
  }
}

TEST_F(GameManagerTest, SurvivalModeHasNoTimerAndNeverTimesOut) {
  Load(1);
  EXPECT_TRUE(M().coinsObj->activeSelf());
  EXPECT_FALSE(Timer()->activeSelf());
  EXPECT_EQ(engine::GameObject::Find("CoinsMode"), nullptr);
  RunUntil(400);
  EXPECT_FALSE(M().isGameOver);
  EXPECT_EQ(M().timerText->text, "-");
  EXPECT_TRUE(M().gameplayPanel->activeSelf());
}

TEST_F(GameManagerTest, FailForAnotherReasonKeepsTheHeadlineAndStopsTheCountdown) {
  Load(0, 1);
  RunUntil(10);
  M().MissionFail(2);
  EXPECT_EQ(Headline(), "Mission Failed");
  const std::string frozen = M().timerText->text;
  RunUntil(200);
  EXPECT_EQ(M().timerText->text, frozen);
  EXPECT_TRUE(M().missionFailPanel->activeSelf());
  EXPECT_EQ(Stored("GameTime"), 10);  // once, not again at the time-out
  EXPECT_EQ(Played("counting"), 1);
}

TEST_F(GameManagerTest, AnEndedMissionIgnoresFurtherEnds) {
  // Complete after a fail: nothing of the complete path runs.
  Load(0, /*level=*/5);
  PlayerPrefsHandler::SetUnlockedLevel(3);
  RunUntil(20);
  M().MissionFail(2);
  M().MissionComplete();
  RunUntil(40);
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 3);
  EXPECT_FALSE(M().missionCompletePanel->activeSelf());
  EXPECT_EQ(Played("complete"), 0);
  EXPECT_EQ(Stored("GameTime"), 20);
  EXPECT_FLOAT_EQ(SoundManager::instance->bgAudioSource->volume(), 0.8f);

  // Completing twice raises the level count and counts the time once; a fail after it is
  // ignored too.
  SetUp();
  Load(0, /*level=*/5);
  PlayerPrefsHandler::SetUnlockedLevel(3);
  RunUntil(20);
  M().MissionComplete();
  M().MissionComplete();
  M().MissionFail(1);
  RunUntil(40);
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 4);
  EXPECT_EQ(Played("complete"), 1);
  EXPECT_EQ(Stored("GameTime"), 20);
  EXPECT_TRUE(M().missionCompletePanel->activeSelf());
  EXPECT_FALSE(M().missionFailPanel->activeSelf());
  EXPECT_EQ(Headline(), "Mission Failed");
  EXPECT_FLOAT_EQ(SoundManager::instance->bgAudioSource->volume(), 0.8f);
}

TEST_F(GameManagerTest, CompleteRaisesTheUnlockedCountUpTo24AndMarksItsAchievements) {
  const struct {
    int unlocked, level;
    int claimed;  // achievement already claimed, 0 for none
    int after;
    bool a4, a6;
  } cases[] = {
      {3, 3, 0, 4, true, false},     // raised to 4
      {3, 7, 0, 4, true, false},     // one step only
      {3, 2, 0, 3, false, false},    // the level below the count unlocks nothing
      {4, 0, 0, 4, true, false},     // checked on the stored count when not raised
      {3, 3, 4, 4, false, false},    // claimed already
      {13, 13, 0, 14, false, true},  // achievement 6 at 14
      {13, 13, 6, 14, false, false}, {23, 30, 0, 24, false, false},
      {24, 30, 0, 24, false, false},  // the cap
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(::testing::Message() << c.unlocked << " " << c.level << " " << c.claimed);
    PlayerPrefsHandler::SetUnlockedLevel(c.unlocked);
    if (c.claimed) engine::PlayerPrefs::SetInt(Key("Achievement", c.claimed, "Claimed"), 1);
    Load(1, c.level);
    M().MissionComplete();
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), c.after);
    EXPECT_EQ(Stored("Achievement4Available", 0), c.a4 ? 1 : 0);
    EXPECT_EQ(Stored("Achievement6Available", 0), c.a6 ? 1 : 0);
  }
}

}  // namespace
}  // namespace game::missiontest
