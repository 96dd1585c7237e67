#include "actors/balance_car.h"

#include <cmath>

namespace game {

void BalanceCar::OnStart() {
  startingCarRotation = transform().rotation();
  wheelColliders.clear();
  for (auto* w : gameObject().GetComponentsInChildren<engine::WheelCollider>())
    wheelColliders.emplace_back(w);
}

void BalanceCar::OnFixedUpdate() {
  auto* body = GetComponent<engine::Rigidbody>();
  for (auto& ref : wheelColliders) {
    auto* wheel = ref.get();
    if (wheel && wheel->isGrounded()) {
      if (body) body->angularDrag = kGroundedAngularDrag;
      return;
    }
  }

  if (body) body->angularDrag = static_cast<float>(angularDrag);
  // Keep only the heading: the yaw of the forward axis flattened onto the ground. Pointing
  // straight up or down, there is no heading left to keep, so the car keeps its yaw from up.
  auto& t = transform();
  engine::Vec3 fwd = t.forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-5f) {
    fwd = t.up() * (t.forward().y > 0 ? -1.0f : 1.0f);
    fwd.y = 0;
  }
  float yaw = glm::length(fwd) < 1e-5f ? 0.0f : glm::degrees(std::atan2(fwd.x, fwd.z));
  startingCarRotation = engine::AngleAxis(yaw, {0, 1, 0});
  t.SetRotation(
      engine::Slerp(t.rotation(), startingCarRotation, engine::Time::fixedDeltaTime() * speed));
}

}  // namespace game
