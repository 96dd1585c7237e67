#pragma once
// On a vehicle: while every wheel is off the ground the body is damped hard and eased back
// upright, keeping its heading; with a wheel down the body is left almost free to spin.
#include <vector>

#include "platform/engine.h"
#include "platform/wheels.h"

namespace game {

class BalanceCar : public engine::Component {
 public:
  static constexpr float kGroundedAngularDrag = 0.1f;

  // The upright target; taken when the component first runs, then rebuilt every airborne step.
  engine::Quat startingCarRotation = engine::kIdentity;
  // Righting rate: each airborne step turns by (step duration x speed) of what remains.
  float speed = 0.0f;
  // Angular drag of the body while airborne.
  int angularDrag = 20;

  void OnStart() override;
  void OnFixedUpdate() override;

 private:
  std::vector<engine::Ref<engine::WheelCollider>> wheelColliders;
};

}  // namespace game
