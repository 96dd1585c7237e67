#pragma once
// Physics-lite: rigid bodies integrated in the fixed step, box and sphere colliders (solid or
// trigger), contact and trigger-entry reports, ray casts. Every fixed step, after the
// components' physics-step calls:
//   1. awake, non-kinematic bodies integrate (gravity if asked, drag, velocity, spin);
//   2. every enabled collider on an active object goes into a uniform grid by its world bounds;
//   3. pairs sharing a cell are tested once each (at least one side must have a body);
//      touching solid pairs are pushed apart and lose their closing speed;
//   4. new trigger overlaps and new solid contacts are reported, after the whole step, to the
//      enabled components on both colliders' objects (and on the body's object when the
//      collider sits on a child of it). An overlap reports once per entry: leaving and coming
//      back reports again; a disabled collider leaves every overlap it was in.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/scene_object.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;

struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
  Vec3 center() const { return (min + max) * 0.5f; }
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0.0f};  // local offset of the shape from its object

  // The body that moves this collider: on its own object or the nearest parent.
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box of the shape as it is now.
  virtual Bounds bounds() const = 0;
  // Point of the shape nearest to p (p itself when inside).
  virtual Vec3 ClosestPoint(Vec3 p) const = 0;
  // Distance along a unit direction at which the ray enters the shape, if it does within maxDist.
  virtual std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  int slot_ = -1;  // index in the physics world's list while registered
  mutable Rigidbody* body_ = nullptr;
  mutable uint64_t bodyEpoch_ = 0;  // HierarchyEpoch() when body_ was looked up
};

// An oriented box of `size` (scaled by the object's scale) around `center`.
class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  // World centre, axes and half extents.
  void Frame(Vec3& c, Vec3 axes[3], Vec3& half) const;
};

// A sphere; its radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  Vec3 worldCenter() const;
  float worldRadius() const;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // Off by default: the game's vehicles hold their height through the vehicle kit.
  bool useGravity = false;
  // Moved only by code; pushes others and is never pushed.
  bool isKinematic = false;
  // Below this speed (units/s, linear and angular) for half a second, a body falls asleep.
  float sleepThreshold = 0.01f;

  Vec3 velocity() const { return velocity_; }
  void SetVelocity(Vec3 v);
  // Radians per second about each world axis.
  Vec3 angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(Vec3 w);
  void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 t, ForceMode mode = ForceMode::Force);

  // A sleeping body does not move until something wakes it (a force, a new velocity, a push).
  void Sleep();
  void WakeUp();
  bool IsSleeping() const { return sleeping_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  void Integrate(float dt, Vec3 gravity);
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 force_{0.0f};
  Vec3 torque_{0.0f};
  bool sleeping_ = false;
  float stillTime_ = 0;
  int slot_ = -1;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  float distance = 0;
};

class Physics {
 public:
  static Vec3 gravity();
  static void SetGravity(Vec3 g);
  // Nearest collider hit along the ray within maxDistance (triggers included only when asked).
  // Candidates come from the grid of the last physics step (rebuilt when colliders came or
  // went since), each tested where it is now.
  // Colliders moved by ignoreBody are passed through, so a vehicle can look past its own shell.
  static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           bool hitTriggers = false,
                                           const Rigidbody* ignoreBody = nullptr);
  // Side of one grid cell in world units; set before the level is built.
  static void SetCellSize(float size);
  // Candidate pairs the grid handed on in the last step, for checks that the broad phase works.
  static long PairTestsLastStep();
  // Colliders on objects of these two layers (0..31) pass through each other and report nothing.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

// The nearest walkable point: walkable areas are boxes placed in the level (on their objects,
// rotated and scaled with them); the walkable surface is each box's top face.
class WalkableArea : public Component {
 public:
  Vec3 size{10.0f, 0.0f, 10.0f};
  // Nearest point on this area's walking surface.
  Vec3 ClosestPoint(Vec3 p) const;
  void OnEnable() override;
  void OnDisable() override;
};

class NavMesh {
 public:
  // The nearest walkable point within maxDistance of source over every area, or none.
  static std::optional<Vec3> SamplePosition(Vec3 source, float maxDistance);
};

}  // namespace engine
