/*
 * Checks how a level places the player's vehicle, hands out its kill target and answers the win
 * and fail questions. The fixture loads a scene that holds the shared registry and game state; the
 * level tests then instantiate a level into it and read the outcome from those two objects, the
 * HUD text or the log. Kill counts, hit points and outcome flags are written straight into the
 * shared objects, so no combat has to run. The remaining tests cover how the two shared objects
 * are registered and found, and how the camera blur steps while the NOS input flag is set and
 * after it is cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "mission/nos_blur.h"
#include "platform/camera_fx.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/weapon_kit.h"
#include "profile/player_prefs_handler.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;
using LevelType = LevelController::LevelType;

// A gameplay scene with the registry, the game state, one vehicle template of 100 hit points
// and one level template whose type and target the test picks.
class LevelRulesTest : public testsupport::WorldTest {
 protected:
  // The base SetUp comes first because it supplies the world in which the scene is registered. The
  // template must be in place before the load, since the scene builder hands the container to the
  // registry.
  void SetUp() override {
    WorldTest::SetUp();
    prefabs = std::make_shared<PrefabsContainer>();
    prefabs->playerPrefabs.push_back(engine::MakeTemplate("Car", [](GameObject& root) {
      root.tag = "Player";
      root.AddComponent<engine::Damage>();
    }));
    world->RegisterScene("GamePlay", 2, [this] {
      auto* shared = GameObject::Create("Shared");
      shared->AddComponent<GameObjectsContainer>()->prefabsContainer = prefabs;
      shared->AddComponent<GameStateHandler>();
    });
    world->LoadSceneNow("GamePlay");
  }

  // The fields are set on the template and not on the copy, because the vehicle is placed while
  // the level is instantiated: callers read the player and the kill target as soon as this
  // returns, with no frame in between.
  LevelController* CreateLevel(LevelType type, int target, Vec3 at = {10, 0, 5}) {
    auto level = engine::MakeTemplate("Level", [=](GameObject& root) {
      auto* c = root.AddComponent<LevelController>();
      c->levelType = type;
      c->tagetkill = target;
      c->playerPosition.position = at;
    });
    auto* copy = engine::Instantiate(level);
    auto* controller = copy->GetComponent<LevelController>();
    // Assigned only after Instantiate has returned, so the placement done during instantiation
    // cannot depend on this link.
    GameObjectsContainer::Instance()->levelController = controller;
    return controller;
  }

  // Asks the registry at each call, so the answer follows the current scene. It is null when no
  // vehicle was placed.
  engine::Damage* PlayerDamage() {
    auto& player = GameObjectsContainer::Instance()->player;
    return player ? player->GetComponent<engine::Damage>() : nullptr;
  }

  // Shared with the scene builder, which gives this same container to the registry at every load
  // of GamePlay.
  std::shared_ptr<PrefabsContainer> prefabs;
};

// Each pass builds its own world, so no level type inherits the vehicle of the one before. As
// gtest also calls SetUp before the body and TearDown after it, both must bear being run twice in
// a row.
TEST_F(LevelRulesTest, PlacementGivesExtraHitPointsOutsideArcade) {
  const struct {
    LevelType type;
    // Arcade keeps the template's 100; the other three types get 1000 more, 100 + 1000 = 1100.
    // Current and maximum hit points rise together, so the vehicle starts at full health.
    int hitPoints;
  } cases[] = {{LevelType::ArcadeMode, 100},
               {LevelType::SurvivalMode, 1100},
               {LevelType::FreeMode, 1100},
               {LevelType::CashMode, 1100}};
  for (const auto& c : cases) {
    SetUp();
    CreateLevel(c.type, 3);
    auto* damage = PlayerDamage();
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->hitPoints, c.hitPoints) << static_cast<int>(c.type);
    EXPECT_EQ(damage->maxHitPoints, c.hitPoints) << static_cast<int>(c.type);
    EXPECT_EQ(GameStateHandler::Instance()->totalEnimiesToKill, 3);
    EXPECT_EQ(GameObjectsContainer::Instance()->player->transform().position(), Vec3(10, 0, 5));
    TearDown();
  }
}

TEST_F(LevelRulesTest, HudShowsTheKillTarget) {
  auto* text = GameObject::Create("Target")->AddComponent<engine::Text>();
  // Connected before the level is created, because the target is written to the text during
  // placement and not refreshed by this test later.
  GameObjectsContainer::Instance()->ui.targetKillText = text;
  CreateLevel(LevelType::CashMode, 15);
  EXPECT_EQ(text->text, "15");
}

// The store asks for index 4 while the container holds only index 0. The kill target must still
// reach the game state, and the fail check must answer no without a vehicle whose hit points it
// could read.
TEST_F(LevelRulesTest, UnknownVehicleIndexPlacesNothingAndSaysSo) {
  PlayerPrefsHandler::SetPlayerSelected(4);
  auto* level = CreateLevel(LevelType::SurvivalMode, 2);
  EXPECT_FALSE(GameObjectsContainer::Instance()->player);
  EXPECT_TRUE(LoggedError("LevelController: no vehicle template at index 4; no vehicle placed"));
  EXPECT_EQ(GameStateHandler::Instance()->totalEnimiesToKill, 2);
  EXPECT_FALSE(level->CheckLevelFailCondition());
}

// With a target of 5, kills 1 to 4 answer no and kill 5 answers yes. Kill 6 comes after the win
// flag is set and answers no, so a caller that polls after every kill cannot declare the win
// twice.
TEST_F(LevelRulesTest, WinCheckHoldsOnceAtTheTarget) {
  auto* level = CreateLevel(LevelType::ArcadeMode, 5);
  auto* state = GameStateHandler::Instance();
  std::vector<bool> answers;
  for (int kill = 1; kill <= 6; ++kill) {
    state->enemiesKilled = kill;
    bool won = level->CheckLevelWinCondition();
    answers.push_back(won);
    if (won) state->isLevelWinCalledFlag = true;  // the combat controller declares the win
  }
  EXPECT_EQ(answers, (std::vector<bool>{false, false, false, false, true, false}));

  // The win flag is cleared so that the failure is the only declared outcome; the kill count stays
  // at 6 from the loop.
  state->isLevelWinCalledFlag = false;
  state->isLevelFailedCalledFlag = true;
  EXPECT_FALSE(level->CheckLevelWinCondition());  // a failed level is not won by a late kill
}

// One hit point is still alive, while 0 and anything below count as destroyed. Once either flag is
// set the answer is no, even at 0, so a vehicle lost after the win does not turn it into a
// failure. One level serves all rows because each row overwrites every input.
TEST_F(LevelRulesTest, FailCheckFollowsHitPointsUntilAnOutcomeIsDeclared) {
  auto* level = CreateLevel(LevelType::ArcadeMode, 5);
  auto* state = GameStateHandler::Instance();
  auto* damage = PlayerDamage();
  const struct {
    int hitPoints;
    bool won, failed, expected;
  } cases[] = {{1, false, false, false}, {0, false, false, true}, {-20, false, false, true},
               {0, true, false, false},  {0, false, true, false}, {-5, true, true, false}};
  for (const auto& c : cases) {
    damage->hitPoints = c.hitPoints;
    state->isLevelWinCalledFlag = c.won;
    state->isLevelFailedCalledFlag = c.failed;
    EXPECT_EQ(level->CheckLevelFailCondition(), c.expected)
        << c.hitPoints << " won " << c.won << " failed " << c.failed;
  }
}

// The win check needs only the game state, so a missing registry costs it no error. The fail check
// needs both objects, yet logs a single error even when both are absent.
TEST_F(LevelRulesTest, ChecksInASceneMissingTheRegistryOrTheGameStateAnswerNoAndSaySo) {
  const struct {
    bool registry, state;
    int winErrors, failErrors;  // error lines of one win check and of one fail check
  } cases[] = {{false, false, 1, 1}, {true, false, 1, 1}, {false, true, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "registry " << c.registry << ", state " << c.state);
    // The row is captured by value because the world keeps the builder. Every pass registers the
    // same name and number again, so the latest builder has to replace the earlier one.
    world->RegisterScene("Bare", 3, [c] {
      auto* shared = GameObject::Create("Shared");
      if (c.registry) shared->AddComponent<GameObjectsContainer>();
      // A target of 5 with no kills makes the win check's no an ordinary answer below the target;
      // a target of 0 could count as already reached.
      if (c.state) shared->AddComponent<GameStateHandler>()->totalEnimiesToKill = 5;
    });
    world->LoadSceneNow("Bare");
    auto* level = GameObject::Create("Level")->AddComponent<LevelController>();
    auto errors = [this] {
      return std::count_if(log.begin(), log.end(),
                           [](auto& e) { return e.level == engine::LogLevel::Error; });
    };
    // Errors are counted as differences, so lines logged while the scene was loaded or the level
    // was added do not count against the checks.
    auto before = errors();
    EXPECT_FALSE(level->CheckLevelWinCondition());
    EXPECT_EQ(errors() - before, c.winErrors);
    before = errors();
    EXPECT_FALSE(level->CheckLevelFailCondition());
    EXPECT_EQ(errors() - before, c.failErrors);
  }
}

TEST_F(LevelRulesTest, SecondRegistryOrStateRemovesOnlyItselfAndReloadRegistersAnew) {
  auto* registry = GameObjectsContainer::Instance();
  auto* state = GameStateHandler::Instance();
  state->enemiesKilled = 4;
  auto* extra = GameObject::Create("Extra");
  extra->AddComponent<GameObjectsContainer>();
  extra->AddComponent<GameStateHandler>();
  // Gives the removal of the two duplicates a frame to take effect before the object is inspected.
  RunFrames(1);
  EXPECT_EQ(GameObjectsContainer::Instance(), registry);
  EXPECT_EQ(GameStateHandler::Instance(), state);
  EXPECT_EQ(extra->GetComponent<GameObjectsContainer>(), nullptr);
  EXPECT_EQ(extra->GetComponent<GameStateHandler>(), nullptr);
  EXPECT_TRUE(engine::Ref<GameObject>(extra));  // the object itself stays

  world->LoadScene("GamePlay");
  RunFrames(1);
  auto* reloaded = GameStateHandler::Instance();
  ASSERT_NE(reloaded, nullptr);
  EXPECT_NE(GameObjectsContainer::Instance(), nullptr);
  // The old state held 4 kills, so 0 shows that the reload built a new one instead of carrying the
  // old one over.
  EXPECT_EQ(reloaded->enemiesKilled, 0);
  EXPECT_EQ(reloaded->gameObject().name, "Shared");
}

// After the move to an empty scene the getters must answer null and not hand out the objects of
// the scene that was left.
TEST_F(LevelRulesTest, InstanceGettersFindAnUnregisteredComponentOrNone) {
  world->RegisterScene("Empty", 3, [] {});
  world->LoadScene("Empty");
  RunFrames(1);
  EXPECT_EQ(GameStateHandler::Instance(), nullptr);
  EXPECT_EQ(GameObjectsContainer::Instance(), nullptr);
  // Added to a live scene, it is found by the getter even before it registers itself.
  auto* state = GameObject::Create("late")->AddComponent<GameStateHandler>();
  EXPECT_EQ(GameStateHandler::Instance(), state);
}

TEST_F(LevelRulesTest, NosBlurClosesToNineAndOpensBackToOff) {
  auto* blur = GameObject::Create("Camera")->AddComponent<engine::CameraBlur>();
  // Starts switched off, so the first step with the flag set has to enable it.
  blur->SetEnabled(false);
  GameObjectsContainer::Instance()->cameraBlur = blur;
  auto* state = GameStateHandler::Instance();

  std::vector<float> held;
  state->NOSInputFlag = true;
  for (int i = 0; i < 20; ++i) {
    NOSBlurStep();
    held.push_back(blur->focusSize);
    EXPECT_TRUE(blur->enabled());
  }
  // The size starts at 64 and drops by 5 a step: 59 after one step, 64 - 55 = 9 after eleven. It
  // then holds at 9 for as long as the flag stays set.
  const std::vector<float> closing = {59, 54, 49, 44, 39, 34, 29, 24, 19, 14,
                                      9,  9,  9,  9,  9,  9,  9,  9,  9,  9};
  EXPECT_EQ(held, closing);

  state->NOSInputFlag = false;
  std::vector<float> released;
  // The cap of 20 steps ends the loop even if the blur never switches off. Opening from 9 takes
  // eleven steps, and the effect is disabled on reaching 64.
  while (blur->enabled() && released.size() < 20) {
    NOSBlurStep();
    released.push_back(blur->focusSize);
  }
  EXPECT_EQ(released, (std::vector<float>{14, 19, 24, 29, 34, 39, 44, 49, 54, 59, 64}));
  EXPECT_FALSE(blur->enabled());
}

}  // namespace
}  // namespace game
