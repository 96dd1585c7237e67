#pragma once
// The visible half of a car's wheel: it rolls by the distance the car covers along its heading
// (backwards when the car backs up) and, on a steering axle, turns with the car's steer input.
// It sits on the wheel model's pivot under the car and only moves that pivot, so the wheel
// colliders and the car's body are left alone. A pivot on a wheel collider's object also rides
// that wheel's suspension: pressed up on a bump, hanging at full travel in the air.
#include "platform/scene_object.h"

namespace engine {

class ArcadeCar;
class Rigidbody;
class WheelCollider;

class WheelSpin : public Component {
 public:
  float radius = 0.4f;          // of the drawn wheel: one turn per 2 pi radius of road
  bool steers = false;          // a front wheel
  float maxSteerAngle = 28.0f;  // degrees at full steer
  float steerRate = 180.0f;     // degrees per second the wheel swings toward the steer

  void OnStart() override;
  void OnUpdate() override;
  float spinDegrees() const { return spin_; }
  float steerDegrees() const { return steer_; }

 private:
  Ref<ArcadeCar> car_;
  Ref<Rigidbody> body_;
  Ref<WheelCollider> wheel_;
  Vec3 rest_{0.0f};  // the pivot's place with the spring where the model put it
  float spin_ = 0;
  float steer_ = 0;
};

}  // namespace engine
