#include "scenes/timed_mission_scene.h"

#include <gtest/gtest.h>

#include "mission/game_manager.h"
#include "platform/physics.h"
#include "profile/player_prefs_handler.h"
#include "scenes_fixture.h"

namespace {

using game::GameManager;
using game::PlayerPrefsHandler;
using game::scenes::CourseGate;

class TimedMissionSceneTest : public testsupport::ScenesTest {
 protected:
  static constexpr float kFrame = 0.25f;

  void Load(int mode, int level = 0, int vehicle = 0) {
    PlayerPrefsHandler::SetSelectedMode(mode);
    PlayerPrefsHandler::SetSelectedLevel(level);
    PlayerPrefsHandler::SetPlayerSelected(vehicle);
    PlayerPrefsHandler::SetCoins(1000);
    // Loaded at game time 0 and run in frames exact in binary, so the clock's seconds fall on
    // frame boundaries.
    world->LoadSceneNow(game::scenes::kTimedMissionName);
    RunFrames(1, kFrame);
  }
  engine::GameObject* Car() { return GameManager::instance->vehicleObj.get(); }
  // Puts the car in the gate to pass next and lets physics report it; false when none is left.
  bool PassNextGate() {
    auto* gate = engine::FindObjectOfType<CourseGate>();
    if (!gate) return false;
    Car()->transform().SetPosition(gate->transform().position());
    RunFrames(2);
    return true;
  }
};

TEST_F(TimedMissionSceneTest, ClockRunsOutIntoTheFailedPanelAndHomeEndsInTheMenu) {
  Load(0);
  ASSERT_NE(Car(), nullptr);
  EXPECT_EQ(Car()->name, "Interceptor");
  EXPECT_TRUE(Shown("GameplayPanel"));
  EXPECT_EQ(Text("TimerText"), "2 : 30");
  EXPECT_TRUE(Shown("CoinsDisplay"));
  EXPECT_EQ(Text("CoinsText"), "1000");

  RunGameSeconds(100, kFrame);
  EXPECT_EQ(Text("TimerText"), "0 : 51");
  RunGameSeconds(53, kFrame);
  EXPECT_FALSE(Shown("GameplayPanel"));
  ASSERT_TRUE(Shown("MissionFailPanel"));
  EXPECT_EQ(Text("Headline"), "Time's Up");
  EXPECT_EQ(Text("GameoverCoinsText"), "Coins: 1000");
  EXPECT_EQ(Stored("Coins"), 1000);

  // Leaving a mission that is over runs the mission-end placement on the way out.
  ASSERT_TRUE(Press("btnHome"));
  EXPECT_EQ(Stored("AdsShow"), 1);
  ASSERT_TRUE(RunUntilScene("home"));
  ASSERT_TRUE(RunUntilScene("MainMenu"));
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(TimedMissionSceneTest, DrivingThroughEveryGateCompletesAndNextLoadsTheFollowingLevel) {
  PlayerPrefsHandler::SetUnlockedLevel(3);
  Load(0, 3);
  auto* finish = world->Find("Finish");
  EXPECT_EQ(finish, nullptr);  // only the first gate is up at the start
  int gates = 0;
  while (PassNextGate()) ++gates;
  EXPECT_EQ(gates, 6);
  EXPECT_TRUE(GameManager::instance->isGameOver);
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 4);
  EXPECT_EQ(Stored("Achievement4Available"), 1);

  RunGameSeconds(20, kFrame);  // panels, three stars, the counts (one frame per counting step)
  ASSERT_TRUE(Shown("MissionCompletePanel"));
  for (auto* star : {"Star0", "Star1", "Star2"}) EXPECT_TRUE(Shown(star)) << star;
  EXPECT_EQ(Text("CoinsEarnedText"), "Coins Earned: 0");
  EXPECT_EQ(Text("TotalCoinsText"), "Total Coins: 1000");
  EXPECT_EQ(Stored("Coins"), 1000);
  EXPECT_FALSE(Shown("Interceptor"));

  ASSERT_TRUE(Press("btnNext"));
  RunFrames(2);
  EXPECT_EQ(Scene(), game::scenes::kTimedMissionName);
  EXPECT_EQ(PlayerPrefsHandler::SelectedLevel(), 4);
  EXPECT_EQ(Text("TimerText"), "2 : 30");
  EXPECT_EQ(Stored("AdsShow"), -1);  // the next-level button places no ad
}

TEST_F(TimedMissionSceneTest, PauseFreezesTheClockAndHomeFromPausePlacesNoAd) {
  Load(2, 0, 3);
  EXPECT_EQ(Car()->name, "Rhino");
  EXPECT_FALSE(Shown("CoinsDisplay"));
  EXPECT_TRUE(Shown("CoinTrail"));
  RunGameSeconds(10, kFrame);
  auto clock = [] { return GameManager::instance->timerText->text; };  // hidden while paused
  const std::string shown = clock();
  EXPECT_EQ(shown, "1 : 51");

  ASSERT_TRUE(Press("btnPause"));
  EXPECT_TRUE(Shown("PausePanel"));
  EXPECT_FALSE(Shown("Rhino"));
  RunSeconds(30, kFrame);
  EXPECT_EQ(clock(), shown);
  ASSERT_TRUE(Press("btnResume"));
  EXPECT_TRUE(Shown("Rhino"));
  EXPECT_EQ(world->timeScale(), 1.0f);

  ASSERT_TRUE(Press("btnPause"));
  ASSERT_TRUE(Press("btnHome"));
  EXPECT_EQ(Stored("AdsShow"), -1);
  ASSERT_TRUE(RunUntilScene("MainMenu"));
}

}  // namespace
