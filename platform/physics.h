#pragma once
// Rigid bodies, colliders (box, sphere, capsule, triangle mesh; solid or trigger), contact and
// trigger-entry reports, ray casts, simulated by Bullet (platform/physics/). Every fixed step,
// after the components' physics-step calls:
//   1. objects moved by code since the last step are placed where they now are; bodies and
//      colliders that came, went or changed shape are taken in or out;
//   2. Bullet steps once: gravity if asked, drag, velocity and spin, contacts with friction;
//      at least one side of a pair has a body, parts of one body never meet;
//   3. awake bodies write their placement back to their transforms;
//   4. new trigger overlaps and new solid contacts are reported, after the whole step, to the
//      enabled components on both colliders' objects (and on the body's object when the
//      collider sits on a child of it). An overlap reports once per entry: leaving and coming
//      back reports again; a disabled collider leaves every overlap it was in.
// A body with a non-finite placement or velocity, or a collider of no size, is left out of the
// simulation with one error line until it is sound again; a non-finite force or torque is
// refused with one error line.
// A trigger sphere on a body with no solid part (a shot) is swept along its path each step, so
// it meets what it passes even when that is thinner than a step; what it meets within one step
// is reported in the order it came to them.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/scene_object.h"

class btRigidBody;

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
  // A swept trigger sphere (on a body with no solid part: a shot) passes through the colliders of
  // this object's whole tree unreported, on either side: the car that fired it.
  Ref<GameObject> passThrough;

  // The body that moves this collider: on its own object or the nearest parent.
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box of the shape as it is now.
  virtual Bounds bounds() const = 0;
  // Point of the shape nearest to p (p itself when inside).
  virtual Vec3 ClosestPoint(Vec3 p) const = 0;
  // Distance along a unit direction at which the ray enters the shape, if it does within maxDist.
  virtual std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const = 0;
  // Distance along a unit direction at which a sphere of `radius` moving from origin first
  // touches the shape, if it does within maxDist: 0 when it touches it where it starts.
  virtual std::optional<float> SphereCast(Vec3 origin, Vec3 dir, float radius,
                                          float maxDist) const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  int slot_ = -1;  // index in the physics world's list while registered (or parked)
  // The body as last looked up. It stands while no object changed parent and no body was made
  // since, and it is alive: only a new body can be nearer, and a farther one going changes
  // nothing.
  mutable Ref<Rigidbody> body_;
  mutable bool bodyKnown_ = false;
  mutable bool bodyNone_ = false;       // the lookup found none
  mutable uint64_t bodyParenting_ = 0;  // ParentingEpoch() at the lookup
  mutable uint64_t bodiesMade_ = 0;     // Rigidbody::Made() at the lookup
};

// An oriented box of `size` (scaled by the object's scale) around `center`.
class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  std::optional<float> SphereCast(Vec3 origin, Vec3 dir, float radius,
                                  float maxDist) const override;
  // World centre, axes and half extents.
  void Frame(Vec3& c, Vec3 axes[3], Vec3& half) const;

 private:
  // The frame as last worked out, and from what: a car's box is asked many times a step (each
  // shot passing near it) while it stays where the step found it.
  struct FrameCache {
    uint64_t stamp = 0;  // the transform's placement stamp; none is 0
    Vec3 center{0.0f}, size{0.0f};
    Vec3 c{0.0f}, axes[3], half{0.0f};
  };
  mutable FrameCache frame_;
};

// A sphere; its radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  std::optional<float> SphereCast(Vec3 origin, Vec3 dir, float radius,
                                  float maxDist) const override;
  Vec3 worldCenter() const;
  float worldRadius() const;
};

// A capsule along one local axis (0 = x, 1 = y, 2 = z): `height` from end to end, caps
// included. The radius scales with the larger of the other two axes' scale.
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  std::optional<float> SphereCast(Vec3 origin, Vec3 dir, float radius,
                                  float maxDist) const override;
  // The world ends of the inner segment, and the world radius.
  void Segment(Vec3& a, Vec3& b, float& r) const;
};

// Triangles in the object's local space (scaled with it). Best on static geometry; on a moving
// body the mesh collides as its convex hull. Triangles with no area are left out.
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three vertex indices per triangle
  Bounds bounds() const override;
  Vec3 ClosestPoint(Vec3 p) const override;
  std::optional<float> Raycast(Vec3 origin, Vec3 dir, float maxDist) const override;
  std::optional<float> SphereCast(Vec3 origin, Vec3 dir, float radius,
                                  float maxDist) const override;
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  // Off by default; a car (ArcadeCar) turns it on, to stand on its wheels.
  bool useGravity = false;
  // Moved only by code; pushes others and is never pushed.
  bool isKinematic = false;
  // Below this speed (units/s, linear and angular) for half a second, a body falls asleep.
  float sleepThreshold = 0.01f;

  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  // Radians per second about each world axis.
  Vec3 angularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  void AddForce(Vec3 f, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 t, ForceMode mode = ForceMode::Force);

  // A sleeping body does not move until something wakes it (a force, a new velocity, a push).
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  Rigidbody();
  // How many bodies have been made so far.
  static uint64_t Made();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class VehicleDrive;  // a car's wheels push its Bullet body
  // Kept while the body is out of the simulation, handed to Bullet when it goes in.
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  bool sleeping_ = false;
  bool refusedInput_ = false;  // a non-finite force or torque was reported
  bool Refused(Vec3 v, const char* what);
  btRigidBody* bt_ = nullptr;  // while simulated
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
  // Candidates come from the broad phase of the last physics step (brought up to date when
  // colliders came or went since), each tested where it is now.
  // Colliders moved by ignoreBody are passed through, so a vehicle can look past its own shell.
  static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           bool hitTriggers = false,
                                           const Rigidbody* ignoreBody = nullptr);
  // Candidate pairs the broad phase handed on in the last step, for checks that it works.
  static long PairTestsLastStep();
  // Colliders on objects of these two layers (0..31) pass through each other and report nothing.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

// Ground to drive on, placed in the level (on its object, rotated and scaled with it): the
// walkable surface is the box's top face. With the level's static solid colliders (walls,
// buildings, ramps) it makes the level's navigation mesh.
class WalkableArea : public Component {
 public:
  Vec3 size{10.0f, 0.0f, 10.0f};
  // Nearest point on this area's walking surface.
  Vec3 ClosestPoint(Vec3 p) const;
  void OnEnable() override;
  void OnDisable() override;
};

// The level's navigation mesh, built by Recast from the walkable areas and the static solid
// colliders the first time it is asked for after a scene load or a change of walkable areas,
// for a car-sized agent (radius 1, height 2): cars keep a radius away from walls. Static
// colliders that come later (wrecks) do not change it. A level built again from the same geometry
// reuses the mesh built before. A level with nothing walkable answers none, with one error line.
class NavMesh {
 public:
  // The nearest point of the mesh within maxDistance of source, or none.
  static std::optional<Vec3> SamplePosition(Vec3 source, float maxDistance);
  // The corners of the shortest path over the mesh, both ends included (snapped onto the mesh);
  // false, corners empty, when either end is off the mesh or nothing joins them.
  static bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners);
  // The same for a walker that plans again and again as it goes: `startPolygon` keeps the mesh
  // polygon it last set out from (0 at first), and while it is still over that polygon the
  // search for the nearest one is skipped.
  static bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                            unsigned int& startPolygon);
  // Meshes built by Recast in this process so far.
  static long BuildCount();
};

}  // namespace engine
