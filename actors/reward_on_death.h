#pragma once
#include "platform/engine.h"

namespace game {

// Drops a random kill reward where its object stands; bound from the scene.
class RewardOnDeath : public engine::Component {
 public:
  void GiveReward();
};

}  // namespace game
