#pragma once
// Spins an interface element in its own plane.
#include "platform/engine.h"

namespace game {

class RotateUI : public engine::Component {
 public:
  // Degrees per frame at a time scale of 1; a paused game holds it still.
  float speed = 0.0f;

  void OnUpdate() override;
};

}  // namespace game
