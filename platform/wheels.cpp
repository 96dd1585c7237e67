#include "platform/wheels.h"

#include <algorithm>

namespace engine {

std::optional<WheelHit> WheelCollider::GroundHit() const {
  if (!isActiveAndEnabled()) return std::nullopt;
  if (driven_) {
    if (!contact_) return std::nullopt;
    return WheelHit{contact_->collider.get(), contact_->point, contact_->distance};
  }
  Vec3 down = -transform().up();
  float reach = std::max(0.0f, radius) + std::max(0.0f, suspensionDistance);
  auto hit = Physics::Raycast(worldCenter(), down, reach, false, attachedRigidbody());
  if (!hit) return std::nullopt;
  return WheelHit{hit->collider, hit->point, hit->distance};
}

float WheelCollider::suspensionOffset() const {
  if (driven_) return offset_;
  const float travel = std::max(0.0f, suspensionDistance);
  auto hit = GroundHit();
  if (!hit) return travel;
  return std::clamp(hit->distance - std::max(0.0f, radius), -travel, travel);
}

}  // namespace engine
