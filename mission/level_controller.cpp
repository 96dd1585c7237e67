/*
 * Places the player's vehicle when the level is enabled and publishes it, with the kill target, to
 * the shared registry and game state. The win and fail checks later read those same two objects
 * and change nothing themselves, so whoever acts on an answer must set the matching called flag to
 * keep it from being given again.
 */
#include "mission/level_controller.h"

#include <string>

#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "platform/ui.h"
#include "platform/weapon_kit.h"
#include "profile/player_prefs_handler.h"

namespace game {

namespace {

engine::Damage* DamageOf(engine::GameObject* vehicle) {
  return vehicle ? vehicle->GetComponentInChildren<engine::Damage>(true) : nullptr;
}

}  // namespace

void LevelController::OnEnable() {
  auto* registry = GameObjectsContainer::Instance();
  auto* state = GameStateHandler::Instance();
  if (registry == nullptr || state == nullptr) {
    engine::Debug::LogError("LevelController: the scene has no registry or game state");
    return;
  }
  const int index = PlayerPrefsHandler::PlayerSelected();
  const auto& prefabs = registry->prefabsContainer;
  engine::GameObject* vehicle = nullptr;
  if (prefabs && index >= 0 && index < static_cast<int>(prefabs->playerPrefabs.size()) &&
      prefabs->playerPrefabs[index]) {
    vehicle = engine::Instantiate(prefabs->playerPrefabs[index], playerPosition.position,
                                  playerPosition.rotation);
  } else {
    // Content error: the profile names a vehicle this scene does not have.
    engine::Debug::LogError("LevelController: no vehicle template at index " +
                            std::to_string(index) + "; no vehicle placed");
  }
  // This also runs when no vehicle was placed; the registry then holds null, and the fail check
  // finds no Damage and declares no fail.
  registry->player = vehicle;

  state->totalEnimiesToKill = tagetkill;
  if (auto* text = registry->ui.targetKillText.get()) text->text = std::to_string(tagetkill);

  if (levelType != LevelType::ArcadeMode) {
    if (auto* damage = DamageOf(vehicle)) {
      // Both values rise together, so a vehicle at 500 of 500 starts at 1500 of 1500 and is still
      // at full health.
      damage->hitPoints += kExtraHitPoints;
      damage->maxHitPoints += kExtraHitPoints;
    }
  }
}

bool LevelController::CheckLevelWinCondition() const {
  const auto* state = GameStateHandler::Instance();
  if (state == nullptr) {
    engine::Debug::LogError("LevelController: the scene has no game state; no win declared");
    return false;
  }
  // Reaching the target exactly is enough, and a target of 0 is met at once. Either flag blocks a
  // win, so a failed mission cannot turn into a won one.
  return state->enemiesKilled >= state->totalEnimiesToKill && !state->isLevelWinCalledFlag &&
         !state->isLevelFailedCalledFlag;
}

bool LevelController::CheckLevelFailCondition() const {
  const auto* state = GameStateHandler::Instance();
  const auto* registry = GameObjectsContainer::Instance();
  if (state == nullptr || registry == nullptr) {
    engine::Debug::LogError(
        "LevelController: the scene has no registry or game state; no fail declared");
    return false;
  }
  if (state->isLevelWinCalledFlag || state->isLevelFailedCalledFlag) return false;
  const auto* damage = DamageOf(registry->player.get());
  return damage != nullptr && damage->hitPoints <= 0;
}

}  // namespace game
