#include <gtest/gtest.h>

#include <optional>

#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/input.h"
#include "platform/scene_object.h"
#include "platform/ui.h"
#include "platform/weapon_kit.h"
#include "platform/wheels.h"
#include "profile/player_prefs_handler.h"
#include "scenes/content.h"
#include "scenes/gameplay_scene.h"
#include "support/audio_double.h"
#include "support/world_fixture.h"

namespace {

using game::content::Level;

TEST(GamePlayContentTest, EveryArcadeLevelIsWinnableAndNoEasierThanTheOneBefore) {
  auto levels = game::content::ArcadeLevels();
  ASSERT_EQ(levels.size(), 24u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level& l = levels[i];
    int budget = 0;
    for (const auto& g : l.groups) budget += g.budget;
    EXPECT_GE(budget, l.killTarget) << "level " << i + 1;
    if (i == 0) continue;
    const Level& before = levels[i - 1];
    EXPECT_GE(l.killTarget, before.killTarget) << "level " << i + 1;
    EXPECT_GE(l.groups.size(), before.groups.size()) << "level " << i + 1;
    EXPECT_LE(l.groups[0].interval, before.groups[0].interval) << "level " << i + 1;
  }
  for (const Level& mode :
       {game::content::SurvivalLevel(), game::content::FreeLevel(), game::content::CashLevel()}) {
    int budget = 0;
    for (const auto& g : mode.groups) budget += g.budget;
    EXPECT_GE(budget, mode.killTarget);
  }
  // Vehicles get dearer one by one, and only the first is free.
  for (size_t i = 1; i < game::content::kVehicles.size(); ++i)
    EXPECT_GT(game::content::kVehicles[i].price, game::content::kVehicles[i - 1].price);
  EXPECT_EQ(game::content::kVehicles[0].price, 0);
}

class GamePlaySceneTest : public testsupport::WorldTest {
 protected:
  void Load(int mode, int level, int vehicle) {
    game::PlayerPrefsHandler::SetSelectedMode(mode);
    game::PlayerPrefsHandler::SetSelectedLevel(level);
    game::PlayerPrefsHandler::SetPlayerSelected(vehicle);
    game::scenes::RegisterGamePlayScene();
    world->LoadSceneNow("GamePlay");
    RunFrames(2);
  }
  game::GameObjectsContainer& registry() { return *game::GameObjectsContainer::Instance(); }
  // Waits for the first enemy car, moves it when asked, kills it and lets the death play out.
  bool KillTheFirstCar(std::optional<engine::Vec3> at = std::nullopt) {
    RunGameSeconds(15);
    auto enemies = world->FindWithTag("Enemy");
    if (enemies.empty()) return false;
    if (at) enemies.front()->transform().SetPosition(*at);
    auto* damage = enemies.front()->GetComponent<engine::Damage>();
    damage->ApplyDamage(damage->hitPoints);
    RunFrames(2);
    return true;
  }
};

// Every mode creates its template, which places the chosen vehicle with its hit points (plus the
// bonus outside the arcade), sets the target, and its groups release a car that comes for it.
TEST_F(GamePlaySceneTest, EachModeCreatesItsLevelAndEnemiesComeForTheChosenVehicle) {
  struct Case {
    int mode, level, vehicle;
    const char* levelName;
    int target, extraHitPoints;
  };
  const Case cases[] = {{0, 0, 0, "Level 1", 3, 0},
                        {0, 23, 9, "Level 24", 14, 0},
                        {1, 0, 2, "Survival", 30, 1000},
                        {2, 0, 0, "Free", 1000, 1000},
                        {3, 0, 5, "Cash", 15, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.levelName);
    Load(c.mode, c.level, c.vehicle);
    auto* level = registry().levelController.get();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->gameObject().name, c.levelName);
    EXPECT_EQ(game::GameStateHandler::Instance()->totalEnimiesToKill, c.target);
    auto* player = registry().player.get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->name, game::content::kVehicles[static_cast<size_t>(c.vehicle)].name);
    EXPECT_EQ(
        player->GetComponent<engine::Damage>()->hitPoints,
        game::content::kVehicles[static_cast<size_t>(c.vehicle)].hitPoints + c.extraHitPoints);
    RunGameSeconds(15);
    EXPECT_FALSE(world->FindWithTag("Enemy").empty());
  }
}

// The player's "Fire1" reaches its weapon: holding it with an enemy near scores hits.
TEST_F(GamePlaySceneTest, HoldingFire1ShootsTheNearestEnemy) {
  auto input = engine::ScriptedInput::Install(*world);
  Load(0, 0, 0);
  RunGameSeconds(15);
  auto enemies = world->FindWithTag("Enemy");
  ASSERT_FALSE(enemies.empty());
  auto* gun = registry().player->GetComponentInChildren<engine::WeaponLauncher>();
  ASSERT_NE(gun, nullptr);
  int before = gun->shotsFired();
  input->PressButton("Fire1");
  RunGameSeconds(2);
  EXPECT_GT(gun->shotsFired(), before);
}

// Driving through a health pickup takes it away and leaves the level - its groups and its
// target - in place.
TEST_F(GamePlaySceneTest, TakingAPickupRemovesOnlyThePickup) {
  Load(0, 0, 0);
  auto* pickup = world->Find("Health PickUp Trigger");
  ASSERT_NE(pickup, nullptr);
  registry().player->transform().SetPosition(pickup->transform().position());
  RunGameSeconds(2);
  EXPECT_EQ(world->Find("Health PickUp"), nullptr);
  ASSERT_NE(registry().levelController.get(), nullptr);
  EXPECT_NE(world->Find("AIGroup 0"), nullptr);
}

// A kill drops a reward where the car died, plays a death effect there and sends money up the
// HUD; the effect outlives the wreck and is gone with its spot after three seconds.
TEST_F(GamePlaySceneTest, AKillDropsARewardAndPlaysTheDeathEffects) {
  Load(0, 0, 0);
  ASSERT_TRUE(KillTheFirstCar());
  EXPECT_TRUE(world->Find("Kill Money") || world->Find("Kill Health"));
  EXPECT_TRUE(world->Find("Explosion") || world->Find("Fireball"));
  EXPECT_EQ(world->Find("Unused Reward"), nullptr);
  int rising = 0;
  for (auto* p : world->FindObjectsOfType<engine::ParticleSystem>())
    rising += p->gameObject().name.rfind("MoneyUpwords", 0) == 0;
  EXPECT_EQ(rising, 1);  // the copy; the template object stays hidden
  RunGameSeconds(3.5);
  EXPECT_EQ(world->Find("Kill Spot"), nullptr);
  EXPECT_FALSE(world->Find("Explosion") || world->Find("Fireball"));
}

TEST_F(GamePlaySceneTest, TheChosenVehicleStandsOnTheRoad) {
  Load(0, 0, 3);
  RunFrames(3);
  auto wheels = registry().player->GetComponentsInChildren<engine::WheelCollider>();
  ASSERT_EQ(wheels.size(), 4u);
  for (auto* w : wheels) EXPECT_TRUE(w->isGrounded());
}

class GamePlayFlowsTest : public GamePlaySceneTest {
 protected:
  bool Press(const std::string& name) {
    for (auto* b : engine::FindObjectsOfType<engine::Button>())
      if (b->gameObject().name == name && b->IsInteractable()) return b->Click();
    return false;
  }
  bool Shown(const std::string& name) const { return world->Find(name) != nullptr; }
  engine::Damage& PlayerDamage() { return *registry().player->GetComponent<engine::Damage>(); }
  void Kill(int n) {
    for (int i = 0; i < n; ++i) game::GameController::Instance()->EnemyKilled();
  }
};

// The kill pop-up shows on a kill and hides itself when its animation ends.
TEST_F(GamePlayFlowsTest, TheKillPopUpHidesItselfAfterAKill) {
  Load(0, 0, 0);
  Kill(1);
  RunFrames(1);
  EXPECT_TRUE(Shown("KillPopUp"));
  RunGameSeconds(2);
  EXPECT_FALSE(Shown("KillPopUp"));
  Kill(1);
  RunFrames(1);
  EXPECT_TRUE(Shown("KillPopUp"));
}

// Health running low offers the recovery once: the game freezes behind the offer, "Not now"
// lets it run on, and a second dip does not ask again. A fatal hit never asks.
TEST_F(GamePlayFlowsTest, LowHealthOffersRecoveryOnce) {
  Load(0, 0, 0);
  PlayerDamage().hitPoints = PlayerDamage().maxHitPoints / 5;
  RunFrames(3);
  EXPECT_TRUE(Shown("RecoverHealthPannel"));
  EXPECT_FALSE(Shown("PlayerControlsPanel"));
  EXPECT_EQ(world->timeScale(), 0.0f);
  ASSERT_TRUE(Press("btnNotNow"));
  RunFrames(3);
  EXPECT_FALSE(Shown("RecoverHealthPannel"));
  EXPECT_EQ(world->timeScale(), 1.0f);
  PlayerDamage().hitPoints = 1;
  RunFrames(3);
  EXPECT_FALSE(Shown("RecoverHealthPannel"));

  Load(0, 0, 0);
  PlayerDamage().hitPoints = 0;
  RunFrames(3);
  EXPECT_FALSE(Shown("RecoverHealthPannel"));
}

// The driving controls and the damage numbers go with the mission HUD: none can be pressed or
// pops up behind the pause or the mission-end panels. The mission-end captions show first and
// make way for the panel, whose title they would cover.
TEST_F(GamePlayFlowsTest, TheMissionHudGoesWholeBehindThePauseAndWinPanels) {
  Load(0, 0, 0);
  ASSERT_TRUE(Press("btnPasue"));
  RunFrames(1);
  EXPECT_FALSE(Press("btnNos"));
  for (auto& number : registry().ui.damageValueParticles) EXPECT_FALSE(number->activeInHierarchy());
  ASSERT_TRUE(Press("btnResume"));
  RunFrames(1);
  EXPECT_TRUE(Press("btnNos"));
  Kill(3);
  RunGameSeconds(1);
  EXPECT_TRUE(Shown("CongratulationsText"));
  RunGameSeconds(2);
  ASSERT_TRUE(Shown("GameWinPanel"));
  EXPECT_FALSE(Press("btnNos"));
  EXPECT_FALSE(Shown("CongratulationsText"));
  EXPECT_FALSE(Shown("SurvivedText"));

  Load(0, 0, 0);
  PlayerDamage().ApplyDamage(PlayerDamage().hitPoints);
  RunGameSeconds(1);
  EXPECT_TRUE(Shown("TryAgainText"));
  RunGameSeconds(2.5);
  ASSERT_TRUE(Shown("GameOverPanel"));
  EXPECT_FALSE(Shown("TryAgainText"));
  EXPECT_FALSE(Shown("FiledToSurvivedText"));
}

// "Next" is offered only when there is a next level to load.
TEST_F(GamePlayFlowsTest, TheLastLevelWonOffersNoNextLevel) {
  struct Case {
    int level;
    bool next;
  };
  for (const Case c : {Case{0, true}, Case{23, false}}) {
    SCOPED_TRACE(c.level);
    Load(0, c.level, 0);
    Kill(game::GameStateHandler::Instance()->totalEnimiesToKill);
    RunGameSeconds(3);
    ASSERT_TRUE(Shown("GameWinPanel"));
    auto* next = world->Find("btnNext")->GetComponent<engine::Button>();
    EXPECT_EQ(next->IsInteractable(), c.next);
  }
}

// Pickups are heard and seen: the health pickup plays its sound, a money pack sends money up
// the HUD, its coins spin, and the level music loops.
TEST_F(GamePlayFlowsTest, PickupsAreHeardAndSeenAndTheMusicLoops) {
  auto& audio = testsupport::RecordingAudio::Install();
  Load(0, 0, 0);
  auto music = audio.LiveOn("Music");
  ASSERT_EQ(music.size(), 1u);
  EXPECT_TRUE(music[0].loop);

  auto* health = world->Find("Health PickUp Trigger");
  ASSERT_NE(health, nullptr);
  registry().player->transform().SetPosition(health->transform().position());
  RunFrames(5);
  EXPECT_FALSE(audio.StartedOn("Health PickUp Trigger").empty());

  auto* pack = world->Find("Money Pack");
  ASSERT_NE(pack, nullptr);
  auto* coin = pack->transform().GetChild(pack->transform().childCount() - 1);
  const auto turnedFrom = coin->rotation();
  registry().player->transform().SetPosition(pack->transform().position());
  RunFrames(5);
  EXPECT_NE(coin->rotation(), turnedFrom);
  bool risingPlays = false;
  for (auto* p : world->FindObjectsOfType<engine::ParticleSystem>())
    risingPlays |= p->gameObject().name.rfind("MoneyUpwords", 0) == 0 && p->isPlaying();
  EXPECT_TRUE(risingPlays);
}

// An enemy car through a shop window breaks it just as the player does: the pane goes.
TEST_F(GamePlayFlowsTest, AnEnemyThroughAWindowBreaksThePane) {
  Load(0, 0, 0);
  auto* window = world->Find("Window");
  ASSERT_NE(window, nullptr);
  auto panes = window->GetComponentsInChildren<engine::MeshRenderer>();
  ASSERT_FALSE(panes.empty());
  engine::Instantiate(registry().prefabsContainer->enemiesPrefabs[0],
                      window->transform().position(), engine::Quat{1, 0, 0, 0});
  RunFrames(3);
  for (auto* pane : panes) EXPECT_FALSE(pane->isVisible());
  EXPECT_TRUE(Shown("Shards"));
}

// A kill reward nobody drives to goes after a while, so a long mission keeps no pile of them.
TEST_F(GamePlaySceneTest, AnUntakenKillRewardGoesAfterAWhile) {
  Load(0, 0, 0);
  // Far from the player, so nothing drives over it.
  ASSERT_TRUE(KillTheFirstCar(engine::Vec3{150, 0, 150}));
  ASSERT_TRUE(world->Find("Kill Money") || world->Find("Kill Health"));
  RunGameSeconds(game::content::kKillRewardSeconds + 1);
  EXPECT_FALSE(world->Find("Kill Money") || world->Find("Kill Health"));
}

// One frame of "Fire2" moves the car on to its rockets; "Fire1" then fires those, not the gun.
TEST_F(GamePlaySceneTest, Fire2SwitchesToTheRockets) {
  auto input = engine::ScriptedInput::Install(*world);
  Load(0, 0, 0);
  RunGameSeconds(15);
  ASSERT_FALSE(world->FindWithTag("Enemy").empty());
  auto* player = registry().player.get();
  auto* gun = player->transform().Find("Gun")->gameObject().GetComponent<engine::WeaponLauncher>();
  auto* rockets =
      player->transform().Find("Rockets")->gameObject().GetComponent<engine::WeaponLauncher>();
  input->PressButton("Fire2");
  RunFrames(1);
  input->ReleaseButton("Fire2");
  const int gunShots = gun->shotsFired();
  input->PressButton("Fire1");
  RunGameSeconds(3);
  EXPECT_GT(rockets->shotsFired(), 0);
  EXPECT_EQ(gun->shotsFired(), gunShots);
}

}  // namespace
