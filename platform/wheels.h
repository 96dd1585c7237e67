#pragma once
// Wheel colliders. On a car (ArcadeCar) a wheel is one of the car's raycast wheels: it touches
// the ground when its suspension ray did in the last physics step. A wheel on no car touches the
// ground when a solid collider lies below its centre within its radius plus the travel of its
// suspension, along the wheel's own down axis, worked out when asked. Either way the colliders of
// the body the wheel belongs to are looked past, so a car's shell never counts as its ground.
#include <optional>

#include "platform/physics.h"
#include "platform/scene_object.h"

namespace engine {

class VehicleDrive;

struct WheelHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  // From the wheel's centre to the contact point.
  float distance = 0;
};

class WheelCollider : public Component {
 public:
  float radius = 0.4f;
  float suspensionDistance = 0.3f;  // travel of the spring, and its length at rest
  Vec3 center{0.0f};                // local offset of the wheel's centre from its object

  // False while the wheel is disabled or its object inactive.
  bool isGrounded() const { return GroundHit().has_value(); }
  std::optional<WheelHit> GroundHit() const;
  Rigidbody* attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }
  Vec3 worldCenter() const { return transform().TransformPoint(center); }
  // How far below `center`, along the wheel's down axis, the wheel hangs now: more as the spring
  // stretches, less (below zero) as it is pressed in; at full travel when nothing is under it.
  float suspensionOffset() const;
  // Where the wheel's centre is now, its suspension taken into account.
  Vec3 suspendedCenter() const { return worldCenter() - transform().up() * suspensionOffset(); }

 private:
  friend class VehicleDrive;
  // A car's wheel: what its last suspension ray met is kept by the car's drive, read from there.
  const VehicleDrive* drive_ = nullptr;
  size_t index_ = 0;
};

}  // namespace engine
