#pragma once
// On every enemy car: the death notifier. OnDead is raised when the car dies; the notifier's own
// handler takes the car off the registry's list of live enemy cars.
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
