#include "mission/game_objects_container.h"

#include "mission/registration.h"

namespace game {

GameObjectsContainer* GameObjectsContainer::Instance() {
  return FindRegistered(_instance);
}

void GameObjectsContainer::OnCreate() {
  RegisterOrStepAside(_instance, this);
}

void GameObjectsContainer::OnStart() {
  // The combat controller arrives with the combat loop; until then there is none to find.
}

}  // namespace game
