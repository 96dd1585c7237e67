#pragma once
// Removes its object a set time after it first runs.
#include "platform/engine.h"

namespace game {

class DestroyAfterTime : public engine::Component {
 public:
  // Seconds of game time; 0 removes the object at the end of its first frame.
  float time = 0.0f;

  void OnStart() override;
};

}  // namespace game
