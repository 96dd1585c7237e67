// A short arcade mission fought end to end: a group releases enemy cars that chase and shoot the
// player, the player's weapon kills them, and the won sequence pays and unlocks.
#include <gtest/gtest.h>

#include "actors/ai_group.h"
#include "actors/enemy_dead_ai.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/combat_scene.h"
#include "support/world_fixture.h"

namespace game {
namespace {

class MissionPlayTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testsupport::RecordingAudio::Install();
    scene.levelsHaveGroup = true;
    scene.groupSpawnInterval = 2;
    scene.enemiesDrive = true;
    scene.arcadeTarget = 3;
    scene.playerHitPoints = 1000;
    scene.Register();
  }
  testsupport::CombatScene scene;
};

TEST_F(MissionPlayTest, ThePlayersWeaponWinsTheLevel) {
  PlayerPrefsHandler::SetCoins(250);
  PlayerPrefsHandler::SetUnlockedLevel(1);
  PlayerPrefsHandler::SetSelectedMode(0);
  PlayerPrefsHandler::SetSelectedLevel(0);
  scene.Load();
  ASSERT_EQ(scene.levelName(), "Level 0");
  auto* weapons = scene.player()->GetComponent<engine::WeaponController>();
  ASSERT_NE(weapons, nullptr);

  int shotsAtCars = 0;
  for (int frame = 0; frame < 60 * 90 && !scene.state().isLevelWinCalledFlag; ++frame) {
    if (!scene.registry().enemiesCarContainer.empty()) shotsAtCars += weapons->LaunchWeapon();
    RunFrames(1);
  }
  ASSERT_TRUE(scene.state().isLevelWinCalledFlag) << "kills: " << scene.state().enemiesKilled;
  EXPECT_GT(shotsAtCars, 0);
  EXPECT_FALSE(scene.state().isLevelFailedCalledFlag);
  EXPECT_GT(scene.playerDamage()->hitPoints, 0);
  EXPECT_LT(scene.playerDamage()->hitPoints, 1000);  // the enemy cars shot back
  RunGameSeconds(3);

  // Every car the group released either still drives or was counted as a kill.
  AIGroup& group = *scene.group();
  const int released = 20 - group.maxObjectsToInstantiate;
  const int kills = scene.state().enemiesKilled;
  EXPECT_GE(kills, 3);
  EXPECT_EQ(released - static_cast<int>(group.aliveCount()), kills);
  EXPECT_EQ(scene.registry().enemiesCarContainer.size(), group.aliveCount());

  EXPECT_TRUE(scene.hud().gameWinPanel->activeSelf());
  EXPECT_EQ(scene.hud().rewardKillTextLW->text, "1000");
  const int reward = std::stoi(scene.hud().totalKillTextLW->text) * 1000 + 1000;
  EXPECT_EQ(scene.hud().totalRewardGainTextLW->text, std::to_string(reward));
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 250 + reward);
  EXPECT_EQ(scene.hud().coinsText->text, std::to_string(250 + reward));
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 2);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.3f);
}

}  // namespace
}  // namespace game
