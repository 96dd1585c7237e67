/*
 * Makes the mission's counters and flags reachable through one registered component.
 */
#include "mission/game_state_handler.h"

#include "mission/registration.h"

namespace game {

GameStateHandler* GameStateHandler::Instance() {
  return FindRegistered(_instance);
}

void GameStateHandler::OnCreate() {
  RegisterOrStepAside(_instance, this);
}

}  // namespace game
