#pragma once
// The visible half of a car's wheel: it rolls by the distance the car covers along its heading
// (backwards when the car backs up) and, on a steering axle, turns with the car's steer input.
// It sits on the wheel model's pivot under the car and only moves that pivot, so the wheel
// colliders and the car's body are left alone.
#include "platform/scene_object.h"

namespace engine {

class ArcadeCar;
class Rigidbody;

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
  float spin_ = 0;
  float steer_ = 0;
};

}  // namespace engine
