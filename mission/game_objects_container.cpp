/*
 * Shares one static slot with the registration helpers so the scene's registry can be found, and
 * links the combat controller at start.
 */
#include "mission/game_objects_container.h"

#include "mission/game_controller.h"
#include "mission/registration.h"

namespace game {

GameObjectsContainer* GameObjectsContainer::Instance() {
  return FindRegistered(_instance);
}

void GameObjectsContainer::OnCreate() {
  RegisterOrStepAside(_instance, this);
}

void GameObjectsContainer::OnStart() {
  gameController = engine::FindObjectOfType<GameController>();
}

}  // namespace game
