/*
 * Works out world-space shapes for box and sphere colliders, moves rigid bodies by their own
 * integration, and forwards world-wide calls to PhysicsWorld. Components join that world when
 * enabled and leave it when disabled. Forces and torques pile up in a body until Integrate spends
 * them, while impulses and velocity changes act on its velocity at once. Shape queries read the
 * transform on each call, so they follow an object moved by code; the collider's body lookup is
 * the cached exception.
 */
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics_world.h"
#include "platform/world.h"

namespace engine {

namespace {

Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Ray against a box centred at the origin with half extents `half`, in the box's own frame.
std::optional<float> SlabRaycast(Vec3 o, Vec3 d, Vec3 half, float maxDist) {
  // Starting at 0 makes a ray that begins inside the box return 0, and rejects a box wholly behind
  // it.
  float tmin = 0, tmax = maxDist;
  for (int k = 0; k < 3; ++k) {
    // A ray parallel to this pair of planes cannot be divided by its direction; it can only hit if
    // it already runs between them.
    if (std::fabs(d[k]) < 1e-8f) {
      if (o[k] < -half[k] || o[k] > half[k]) return std::nullopt;
      continue;
    }
    // Entry and exit distances for this axis: from -3 heading +1 at a half extent of 1 they are 2
    // and 4. The ray is inside the box only where all three intervals overlap.
    float t1 = (-half[k] - o[k]) / d[k], t2 = (half[k] - o[k]) / d[k];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  return tmin;
}

}  // namespace

// ---- Colliders

Rigidbody* Collider::attachedRigidbody() const {
  // The parent search is repeated only after the hierarchy epoch has moved on.
  if (bodyEpoch_ != HierarchyEpoch()) {
    body_ = gameObject().GetComponentInParent<Rigidbody>();
    bodyEpoch_ = HierarchyEpoch();
  }
  return body_;
}

void Collider::OnEnable() {
  PhysicsWorld::Get().Add(this);
}

void Collider::OnDisable() {
  // Find may give null, in which case there is no world left to leave.
  if (auto* p = PhysicsWorld::Find()) p->Remove(this);
}

// The matrix columns are the local axes in world space, so their lengths are the scale: size 2 at
// scale 3 gives a half extent of 3. An axis scaled to nothing gets a unit axis instead of a
// division by zero.
void BoxCollider::Frame(Vec3& c, Vec3 axes[3], Vec3& half) const {
  Mat4 m = transform().localToWorldMatrix();
  c = Vec3(m * Vec4(center, 1.0f));
  for (int k = 0; k < 3; ++k) {
    Vec3 col(m[k]);
    float len = glm::length(col);
    axes[k] = len > 1e-8f ? col / len : Vec3(k == 0, k == 1, k == 2);
    half[k] = std::fabs(size[k]) * 0.5f * len;
  }
}

Bounds BoxCollider::bounds() const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  // Each turned axis adds its absolute reach: a box of half extents 1 turned 45 degrees about z
  // reaches about 1.414 along x.
  Vec3 e = Abs(axes[0]) * half.x + Abs(axes[1]) * half.y + Abs(axes[2]) * half.z;
  return {c - e, c + e};
}

Vec3 BoxCollider::ClosestPoint(Vec3 p) const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  Vec3 d = p - c, q = c;
  for (int k = 0; k < 3; ++k) q += axes[k] * std::clamp(glm::dot(d, axes[k]), -half[k], half[k]);
  return q;
}

std::optional<float> BoxCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  Vec3 o = origin - c;
  // Projecting on unit axes keeps lengths, so the slab distance is also the world distance.
  Vec3 lo{glm::dot(o, axes[0]), glm::dot(o, axes[1]), glm::dot(o, axes[2])};
  Vec3 ld{glm::dot(dir, axes[0]), glm::dot(dir, axes[1]), glm::dot(dir, axes[2])};
  return SlabRaycast(lo, ld, half, maxDist);
}

Vec3 SphereCollider::worldCenter() const {
  return transform().TransformPoint(center);
}

float SphereCollider::worldRadius() const {
  Vec3 s = Abs(transform().lossyScale());
  // The sphere stays round under uneven scale: radius 0.5 at scale (1, 3, 2) becomes 1.5.
  return radius * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
  Vec3 c = worldCenter();
  Vec3 r(worldRadius());
  return {c - r, c + r};
}

Vec3 SphereCollider::ClosestPoint(Vec3 p) const {
  Vec3 c = worldCenter();
  float r = worldRadius();
  Vec3 d = p - c;
  float len = glm::length(d);
  return len <= r ? p : c + d * (r / len);
}

std::optional<float> SphereCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  Vec3 m = origin - worldCenter();
  float r = worldRadius();
  // With a unit dir the hit solves t*t + 2bt + c = 0. From 5 away, aimed at the centre of a radius
  // 1 sphere, b is -5, c is 24, and t is 5 - 1 = 4.
  float b = glm::dot(m, dir), c = glm::dot(m, m) - r * r;
  if (c <= 0) return 0.0f;  // starts inside
  // Outside and heading away from the centre, so no hit lies ahead.
  if (b > 0) return std::nullopt;
  float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  if (t > maxDist) return std::nullopt;
  return t;
}

// ---- Bodies

void Rigidbody::SetVelocity(Vec3 v) {
  velocity_ = v;
  WakeUp();
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  WakeUp();
}

void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  float m = mass > 0 ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force:
      force_ += f;
      break;
    case ForceMode::Acceleration:
      // Multiplied by the mass because Integrate divides by it again.
      force_ += f * m;
      break;
    case ForceMode::Impulse:
      velocity_ += f / m;
      break;
    case ForceMode::VelocityChange:
      velocity_ += f;
      break;
  }
  WakeUp();
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  // Mass stands in for rotational inertia here, the same about every axis.
  float m = mass > 0 ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force:
      torque_ += t;
      break;
    case ForceMode::Acceleration:
      torque_ += t * m;
      break;
    case ForceMode::Impulse:
      angularVelocity_ += t / m;
      break;
    case ForceMode::VelocityChange:
      angularVelocity_ += t;
      break;
  }
  WakeUp();
}

// Pending forces are dropped too, or the next Integrate would set the body moving again.
void Rigidbody::Sleep() {
  sleeping_ = true;
  velocity_ = angularVelocity_ = force_ = torque_ = Vec3(0.0f);
}

void Rigidbody::WakeUp() {
  sleeping_ = false;
  stillTime_ = 0;
}

void Rigidbody::OnEnable() {
  PhysicsWorld::Get().Add(this);
}

void Rigidbody::OnDisable() {
  if (auto* p = PhysicsWorld::Find()) p->Remove(this);
}

// Velocity is updated before position, so a force already moves the body within the same step.
void Rigidbody::Integrate(float dt, Vec3 gravity) {
  float m = mass > 0 ? mass : 1.0f;
  if (useGravity) velocity_ += gravity * dt;
  velocity_ += force_ / m * dt;
  angularVelocity_ += torque_ / m * dt;
  // Each force lasts one step; a steady push must be added again every step.
  force_ = torque_ = Vec3(0.0f);
  // Dividing keeps the factor between 0 and 1, so even huge drag slows a body without reversing
  // it. Drag 1 at a step of 0.02 gives about 0.98.
  velocity_ *= 1.0f / (1.0f + std::max(0.0f, drag) * dt);
  angularVelocity_ *= 1.0f / (1.0f + std::max(0.0f, angularDrag) * dt);

  Transform& t = transform();
  if (velocity_ != Vec3(0.0f)) t.SetPosition(t.position() + velocity_ * dt);
  float spin = glm::length(angularVelocity_);
  // Also guards the division by spin below.
  if (spin > 1e-7f) {
    Quat dq = glm::angleAxis(spin * dt, angularVelocity_ / spin);
    // The turn is applied on the left because angular velocity is about world axes; normalizing
    // stops rounding errors from building up.
    t.SetRotation(glm::normalize(dq * t.rotation()));
  }

  // Both speeds must stay low for half a second in a row, 25 steps of 0.02; one faster step
  // restarts the count.
  if (glm::length(velocity_) < sleepThreshold && spin < sleepThreshold) {
    stillTime_ += dt;
    if (stillTime_ >= 0.5f) Sleep();
  } else {
    stillTime_ = 0;
  }
}

// ---- Walkable areas

Vec3 WalkableArea::ClosestPoint(Vec3 p) const {
  Vec3 local = transform().InverseTransformPoint(p);
  Vec3 h = Abs(size) * 0.5f;
  // The local height is ignored: any point lands on the top face.
  Vec3 q{std::clamp(local.x, -h.x, h.x), h.y, std::clamp(local.z, -h.z, h.z)};
  return transform().TransformPoint(q);
}

void WalkableArea::OnEnable() {
  PhysicsWorld::Get().Add(this);
}

void WalkableArea::OnDisable() {
  if (auto* p = PhysicsWorld::Find()) p->Remove(this);
}

std::optional<Vec3> NavMesh::SamplePosition(Vec3 source, float maxDistance) {
  auto* p = PhysicsWorld::Find();
  if (!p) return std::nullopt;
  return p->SamplePosition(source, maxDistance);
}

// ---- Facade

Vec3 Physics::gravity() {
  return PhysicsWorld::Get().gravity;
}
void Physics::SetGravity(Vec3 g) {
  PhysicsWorld::Get().gravity = g;
}
void Physics::SetCellSize(float size) {
  // Zero or negative sizes leave the current cell size in place.
  if (size > 0) PhysicsWorld::Get().cellSize = size;
}
long Physics::PairTestsLastStep() {
  return PhysicsWorld::Get().pairTests;
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  PhysicsWorld::Get().IgnoreLayers(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  return PhysicsWorld::Get().LayersIgnored(layerA, layerB);
}
std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           bool hitTriggers, const Rigidbody* ignoreBody) {
  float len = glm::length(direction);
  // The negated comparison also turns away a NaN distance.
  if (len < 1e-8f || !(maxDistance >= 0)) return std::nullopt;
  return PhysicsWorld::Get().Raycast(origin, direction / len, maxDistance, hitTriggers, ignoreBody);
}

}  // namespace engine
