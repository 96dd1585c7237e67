#pragma once
// A small "GamePlay" scene for combat tests: the registry and game state with every HUD object,
// a gameplay sound manager, a camera rig, an armed player car template, an enemy car template
// and level templates (arcade levels 0..4 and the three mode templates), each named after itself.
// Tests change `content` or the knobs before Load().
#include <memory>
#include <string>
#include <vector>

#include "actors/ai_group.h"
#include "actors/enemy_dead_ai.h"
#include "actors/pick_ups_handler.h"
#include "actors/player_dead.h"
#include "actors/sound_manger_gp.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/audio.h"
#include "platform/camera_fx.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"

namespace testsupport {

struct CombatScene {
  // Knobs read when the templates are built.
  int playerHitPoints = 100;
  int enemyHitPoints = 30;
  int arcadeTarget = 2;
  bool levelsHaveGroup = false;     // an AI group of enemy cars in every level template
  engine::Vec3 groupAt{0, 0, -40};  // behind the player's start, which faces +z
  float groupSpawnInterval = 30;
  bool armedPlayer = true;
  bool enemiesDrive = false;  // enemy cars chase and shoot the player

  std::shared_ptr<game::PrefabsContainer> content;
  engine::Template enemy;

  // Builds the templates and registers "GamePlay" (2) and an empty "MainMenu" (1).
  void Register();
  // Loads "GamePlay" at once and runs one frame (everything has started).
  void Load();

  game::GameObjectsContainer& registry() const { return *game::GameObjectsContainer::Instance(); }
  game::GameStateHandler& state() const { return *game::GameStateHandler::Instance(); }
  game::GameController& controller() const { return *game::GameController::Instance(); }
  game::UI& hud() const { return registry().ui; }
  engine::GameObject* player() const { return registry().player.get(); }
  // The level's AI group, or null.
  game::AIGroup* group() const;
  engine::Damage* playerDamage() const;
  // The name of the level template the controller created, or "" when none.
  std::string levelName() const;
  // An enemy car made from the template at a point (not through a group).
  engine::GameObject* SpawnEnemy(engine::Vec3 at);
  // A template with a trigger box (for items and pickups) under two parents when deep is set.
  static engine::Template TriggerTemplate(std::string name, bool deep);
};

}  // namespace testsupport
