#pragma once
// A car on raycast wheels: the car's body is the chassis, its wheel colliders are the wheels
// (suspension rays cast down from each), and the driver's inputs become the push along the road,
// brakes and the front pair's steering. Runs at the start of each Bullet step, after the
// components' physics-step calls and the sync of placements, and before Bullet integrates, so
// the springs hold the car against this step's gravity and a car at rest reads no speed.
// Internal to the engine: game code drives cars through ArcadeCar.
#include <btBulletDynamicsCommon.h>

#include <optional>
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

  // A wheel's ground as its last step left it, and how far below its collider's centre it hangs.
  std::optional<WheelHit> Hit(size_t wheel) const;
  float Offset(size_t wheel) const;

 private:
  // The cars attached to one world's physics, and what their wheels' rays may meet this step.
  struct Fleet;
  // Bullet's pre-step call: the moving entries sorted into cells, then car by car its rays and
  // its push.
  static void StepAll(btDynamicsWorld* world, btScalar dt);
  // One wheel as it hangs on the body, and the ground it stands on.
  struct Wheel {
    btVector3 mount{0, 0, 0};  // top of the spring, in the body's frame
    float rest = 0, radius = 0;
    bool front = false;
    float droop = 0;  // how far below its centre it hangs with nothing under it
  };
  // Four wheels side by side, lane by lane, for the springs, grip and push; and their rays and
  // springs while the car steps.
  struct Quad;
  struct Rays;
  // The wheels as they stand on the body now; made again when the body's Bullet object changes.
  void Build(btRigidBody& chassis);
  // The checks and the rays' ends before a step; false when the car does not step.
  bool Prepare(Fleet& fleet);
  // A broad-phase entry whose exact bounds (`lo` and `hi`, three floats each, read four at a
  // time) meet the box round the rays.
  void Meet(const btBroadphaseProxy* proxy, const float* lo, const float* hi);
  void MeetBox(const btCollisionObject& o, const btBoxShape& box, int id);
  void Drive(float dt);
  void Steer(btRigidBody& chassis);
  void Suspend(btRigidBody& chassis, float dt);
  void Grip(btRigidBody& chassis, float dt);
  void Push(btRigidBody& chassis, float dt);
  void Release();

  ArcadeCar& car_;  // the car the drive belongs to
  Ref<Rigidbody> body_;
  std::vector<Quad> quads_;  // the same wheels, four to a quad, the last padded with idle lanes
  Rays* rays_ = nullptr;     // as many as quads, the fleet's, while the car steps
  btRigidBody* chassis_ = nullptr;
  PhysicsWorld* world_ = nullptr;  // the physics the drive is attached to
  // This step: the box round all the wheels' rays, and the layer the rays pass over.
  btVector3 lo_{0, 0, 0}, hi_{0, 0, 0}, down_{0, -1, 0};
  // The rays' direction as a box square to the world sees it, worked out once a step.
  struct Slabs {
    btScalar inv[3], side[3];
    bool parallel[3], ahead[3];  // ahead: the ray runs along the axis' plus side
    void Along(const btVector3& v);
  };
  Slabs square_{};
  int layer_ = 0;
  float wheelBase_ = 2.5f;
  // The springs and tyres, alike for every wheel: stiffness, damping closing and opening (per
  // unit of mass), the most force, and the grip.
  float stiffness_ = 0, compression_ = 0, relaxation_ = 0, maxForce_ = 0, slip_ = 0;
  float steerAngle_ = 0, steerCos_ = 1, steerSin_ = 0;  // the front wheels' angle this step
  bool steered_ = false;                                // that angle is not nought
  // The lock (in degrees) the tangent is of, and a little more than the lock's tangent.
  float lockDegrees_ = -1, lockTangent_ = 0;
  // Read when the drive is built and by the wheels' readers, not in a step.
  std::vector<Ref<WheelCollider>> colliders_;
  std::vector<Wheel> wheels_;
};

}  // namespace engine
