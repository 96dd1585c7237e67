#pragma once
// On every enemy car: the death notifier. OnDead is raised when the car dies; the notifier's own
// handler takes the car off the registry's list of live enemy cars.
// The player marker and the kill reward sit beside the notifier on the car templates.
#include "actors/player_dead.h"
#include "actors/reward_on_death.h"
#include "platform/engine.h"

namespace game {

class EnemyDeadAI : public engine::Component {
 public:
  engine::Event<> OnDead;

  void OnStart() override;

 private:
  void Death();
};

}  // namespace game
