#pragma once
// A car on Bullet's raycast vehicle: the car's body is the chassis, its wheel colliders are the
// wheels (suspension rays cast down from each), and the driver's inputs become engine force,
// brakes and the front pair's steering. Runs at the start of each Bullet step, after the
// components' physics-step calls and the sync of placements, and before Bullet integrates, so
// the springs hold the car against this step's gravity and a car at rest reads no speed.
// Internal to the engine: game code drives cars through ArcadeCar.
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <memory>
#include <vector>

#include "platform/physics.h"
#include "platform/wheels.h"

namespace engine {

class ArcadeCar;
class PhysicsWorld;

class VehicleDrive {
 public:
  VehicleDrive(ArcadeCar& car, Rigidbody& body);
  ~VehicleDrive();
  VehicleDrive(const VehicleDrive&) = delete;
  VehicleDrive& operator=(const VehicleDrive&) = delete;

  // Taken into the current world's step, or out of it.
  void Attach();
  void Detach();

  void Update(btCollisionWorld* world, float dt);

 private:
  class Rays;
  // The wheels as they stand on the body now; made again when the body's Bullet object changes.
  void Build(btRigidBody& chassis);
  void Steer(btRigidBody& chassis);
  void Push(btRigidBody& chassis, float dt);
  void Report();
  void Release();

  Ref<ArcadeCar> car_;
  Ref<Rigidbody> body_;
  std::vector<Ref<WheelCollider>> wheels_;
  std::vector<bool> front_;
  std::vector<btVector3> centres_;  // each wheel collider's centre in the body's frame
  std::unique_ptr<Rays> rays_;
  btRaycastVehicle::btVehicleTuning tuning_;
  std::unique_ptr<btRaycastVehicle> vehicle_;
  btRigidBody* chassis_ = nullptr;
  PhysicsWorld* world_ = nullptr;  // the physics the drive is attached to
  float wheelBase_ = 2.5f;
};

}  // namespace engine
