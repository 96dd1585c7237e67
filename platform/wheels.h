#pragma once
// Wheel colliders: a wheel touches the ground when a solid collider lies below its centre within
// its radius plus the travel of its suspension, along the wheel's own down axis. The colliders of
// the body the wheel belongs to are looked past, so a car's shell never counts as its ground.
// Contact is worked out when asked, from where everything is at that moment.
#include <optional>

#include "platform/physics.h"
#include "platform/scene_object.h"

namespace engine {

struct WheelHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  // From the wheel's centre to the contact point.
  float distance = 0;
};

class WheelCollider : public Component {
 public:
  float radius = 0.4f;
  float suspensionDistance = 0.3f;
  Vec3 center{0.0f};  // local offset of the wheel's centre from its object

  // False while the wheel is disabled or its object inactive.
  bool isGrounded() const { return GroundHit().has_value(); }
  std::optional<WheelHit> GroundHit() const;
  Rigidbody* attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody>(); }
  Vec3 worldCenter() const { return transform().TransformPoint(center); }
};

}  // namespace engine
