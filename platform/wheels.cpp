/*
 * Answers ground contact and spring offset from the car's drive when the wheel has one, else from
 * a raycast made on each call.
 */
#include "platform/wheels.h"

#include <algorithm>

#include "platform/physics/vehicle_drive.h"

namespace engine {

std::optional<WheelHit> WheelCollider::GroundHit() const {
  if (!isActiveAndEnabled()) return std::nullopt;
  if (drive_) return drive_->Hit(index_);
  Vec3 down = -transform().up();
  float reach = std::max(0.0f, radius) + std::max(0.0f, suspensionDistance);
  auto hit = Physics::Raycast(worldCenter(), down, reach, false, attachedRigidbody());
  if (!hit) return std::nullopt;
  return WheelHit{hit->collider, hit->point, hit->distance};
}

float WheelCollider::suspensionOffset() const {
  if (drive_) return drive_->Offset(index_);
  const float travel = std::max(0.0f, suspensionDistance);
  auto hit = GroundHit();
  if (!hit) return travel;
  // With radius 0.4 and travel 0.3, a hit at 0.5 gives 0.1; one at 0.3 gives -0.1, pressed in.
  return std::clamp(hit->distance - std::max(0.0f, radius), -travel, travel);
}

}  // namespace engine
