#include "mission/game_objects_container.h"

namespace game {

GameObjectsContainer* GameObjectsContainer::Instance() {
  if (!_instance) _instance = engine::World::Get().FindObjectOfType<GameObjectsContainer>();
  return _instance.get();
}

void GameObjectsContainer::OnCreate() {
  if (!_instance) {
    _instance = this;
  } else if (_instance.get() != this) {
    engine::Destroy(this);
  }
}

void GameObjectsContainer::OnStart() {
  // The combat controller arrives with the combat loop; until then there is none to find.
}

}  // namespace game
