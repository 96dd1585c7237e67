#include "mission/game_state_handler.h"

namespace game {

GameStateHandler* GameStateHandler::Instance() {
  if (!_instance) _instance = engine::World::Get().FindObjectOfType<GameStateHandler>();
  return _instance.get();
}

void GameStateHandler::OnCreate() {
  // A second game state in the scene removes itself (the component only); the first stays.
  if (!_instance) {
    _instance = this;
  } else if (_instance.get() != this) {
    engine::Destroy(this);
  }
}

}  // namespace game
