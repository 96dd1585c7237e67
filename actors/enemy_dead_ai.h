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

// On the player vehicle: the marker through which enemy groups find the player. Instance is the
// marker enabled last; it is never cleared (a destroyed one reads as none).
class PlayerDead : public engine::Component {
 public:
  static PlayerDead* Instance() { return instance_.get(); }
  void OnEnable() override { instance_ = this; }

 private:
  static inline engine::Ref<PlayerDead> instance_;
};

// Drops a random kill reward where its object stands; bound from the scene.
class RewardOnDeath : public engine::Component {
 public:
  void GiveReward();
};

}  // namespace game
