/*
 * Keeps roll and steer as running angles in degrees and rebuilds the pivot's local rotation from
 * them each frame, overwriting whatever else set it.
 */
#include "platform/wheel_spin.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/vehicle_kit.h"
#include "platform/wheels.h"
#include "platform/world.h"

namespace engine {

void WheelSpin::OnStart() {
  car_ = gameObject().GetComponentInParent<ArcadeCar>();
  body_ = gameObject().GetComponentInParent<Rigidbody>();
  if (Transform* up = transform().parent()) wheel_ = up->gameObject().GetComponent<WheelCollider>();
  rest_ = transform().localPosition;
}

void WheelSpin::OnUpdate() {
  const float dt = Time::deltaTime();
  auto* car = car_.get();
  auto* body = body_.get();
  if (body && radius > 1e-4f) {
    const Transform& carT = car ? car->transform() : body->transform();
    const float along = glm::dot(body->velocity(), carT.forward());
    // Distance over radius is in radians: speed 8 for 0.02 s at radius 0.4 adds 0.4, about 23
    // degrees.
    spin_ = std::fmod(spin_ + glm::degrees(along * dt / radius), 360.0f);
  }
  if (steers && car) {
    const float wanted = std::clamp(car->steer, -1.0f, 1.0f) * maxSteerAngle;
    const float step = steerRate * dt;
    steer_ = wanted > steer_ ? std::min(steer_ + step, wanted) : std::max(steer_ - step, wanted);
  }
  if (auto* wheel = wheel_.get())
    transform().localPosition = rest_ - Vec3(0, wheel->suspensionOffset(), 0);
  // Roll applies first, about the axle, then steer; the other way round, the steering axis would
  // tilt with the roll.
  transform().localRotation = AngleAxis(steer_, {0, 1, 0}) * AngleAxis(spin_, {1, 0, 0});
}

}  // namespace engine
