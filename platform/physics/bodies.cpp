// The components' side of the physics: registration with the world, body controls that go
// straight to the Bullet body while it is simulated, the class-wide facade.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/world.h"

namespace engine {

namespace {
btVector3 Bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 Glm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
}  // namespace

// ---- Colliders

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* body = body_.get();
  // A null body is a valid cached answer only when the lookup found none; otherwise the body has
  // gone since and the search runs again.
  if (bodyKnown_ && bodyParenting_ == ParentingEpoch() && bodiesMade_ == Rigidbody::Made() &&
      (body || bodyNone_))
    return body;
  body = gameObject().GetComponentInParent<Rigidbody>();
  body_ = body;
  bodyNone_ = body == nullptr;
  bodyKnown_ = true;
  bodyParenting_ = ParentingEpoch();
  bodiesMade_ = Rigidbody::Made();
  return body;
}

void Collider::OnEnable() {
  PhysicsWorld::Get().Add(this);
}

void Collider::OnDisable() {
  // Find rather than Get, so that a component going away does not create a world just to leave it.
  if (auto* p = PhysicsWorld::Find()) p->Park(this);
}

void Collider::OnDestroy() {
  if (auto* p = PhysicsWorld::Find()) p->Forget(this);
}

// ---- Bodies

namespace {
// Only ever grows, so colliders can tell by comparing it that a body was made since their lookup.
uint64_t bodiesMade = 0;
}  // namespace

Rigidbody::Rigidbody() {
  ++bodiesMade;
}

uint64_t Rigidbody::Made() {
  return bodiesMade;
}

// While simulated, Bullet's value is the live one, since steps change it without going through
// SetVelocity.
Vec3 Rigidbody::velocity() const {
  return bt_ ? Glm(bt_->getLinearVelocity()) : velocity_;
}

Vec3 Rigidbody::angularVelocity() const {
  return bt_ ? Glm(bt_->getAngularVelocity()) : angularVelocity_;
}

// Written to both places, so the value holds whether or not a Bullet body exists now.
void Rigidbody::SetVelocity(Vec3 v) {
  velocity_ = v;
  if (bt_) bt_->setLinearVelocity(Bt(v));
  WakeUp();
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  if (bt_) bt_->setAngularVelocity(Bt(w));
  WakeUp();
}

// A force or torque that is not a number would reach every body this one touches within the
// step; it is refused, with one error line per body.
bool Rigidbody::Refused(Vec3 v, const char* what) {
  // One bad component refuses the whole vector.
  if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) return false;
  // Forces and torques share the flag: a bad torque after a bad force is refused silently.
  if (!refusedInput_)
    Debug::LogError("Physics: body '" + gameObject().name + "' was given a " + what +
                    " that is not a number; it is ignored");
  refusedInput_ = true;
  return true;
}

// Force and Acceleration go into Bullet's accumulator and so need a simulated body; without one
// they only wake it. Impulse and VelocityChange go through SetVelocity and work either way.
void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  if (Refused(f, "force")) return;
  float m = mass > 0 ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force:
      if (bt_) bt_->applyCentralForce(Bt(f));
      break;
    case ForceMode::Acceleration:
      // Scaled by mass to cancel Bullet's division by it.
      if (bt_) bt_->applyCentralForce(Bt(f * m));
      break;
    case ForceMode::Impulse:
      // An impulse of 6 on mass 2 adds 3 units per second. A kinematic body gains nothing from an
      // impulse, though VelocityChange still applies to it.
      SetVelocity(velocity() + (isKinematic ? Vec3(0.0f) : f / m));
      break;
    case ForceMode::VelocityChange:
      SetVelocity(velocity() + f);
      break;
  }
  WakeUp();
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  if (Refused(t, "torque")) return;
  switch (mode) {
    case ForceMode::Force:
      if (bt_) bt_->applyTorque(Bt(t));
      break;
    case ForceMode::Acceleration:
      // Turned straight into one fixed step's change of spin, which leaves the body's inertia out:
      // 10 at a step of 0.02 adds 0.2 radians per second. A steady acceleration therefore needs
      // one call per fixed step.
      SetAngularVelocity(angularVelocity() + t * World::Get().fixedDeltaTime);
      break;
    case ForceMode::Impulse:
      // Left to Bullet, which applies the body's inertia about each axis.
      if (bt_) bt_->applyTorqueImpulse(Bt(t));
      break;
    case ForceMode::VelocityChange:
      SetAngularVelocity(angularVelocity() + t);
      break;
  }
  WakeUp();
}

// Velocities and gathered forces are cleared along with the state, so nothing left over moves the
// body when it wakes.
void Rigidbody::Sleep() {
  velocity_ = angularVelocity_ = Vec3(0.0f);
  sleeping_ = true;
  if (bt_) {
    bt_->setLinearVelocity(btVector3(0, 0, 0));
    bt_->setAngularVelocity(btVector3(0, 0, 0));
    bt_->clearForces();
    // A kinematic body is stopped, but its activation state is left alone.
    if (!isKinematic) bt_->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  sleeping_ = false;
  // Passing true activates kinematic bodies as well, which Bullet would otherwise skip. A body set
  // never to deactivate needs no waking.
  if (bt_ && bt_->getActivationState() != DISABLE_DEACTIVATION) bt_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // Bullet puts idle bodies to sleep by itself, so sleeping_ counts only while there is no Bullet
  // body.
  return bt_ ? bt_->getActivationState() == ISLAND_SLEEPING : sleeping_;
}

void Rigidbody::OnEnable() {
  PhysicsWorld::Get().Add(this);
}

void Rigidbody::OnDisable() {
  if (auto* p = PhysicsWorld::Find()) p->Park(this);
}

void Rigidbody::OnDestroy() {
  if (auto* p = PhysicsWorld::Find()) p->Forget(this);
}

// ---- Walkable areas

Vec3 WalkableArea::ClosestPoint(Vec3 p) const {
  Vec3 local = transform().InverseTransformPoint(p);
  Vec3 h = glm::abs(size) * 0.5f;
  // Sideways the point is clamped to the area, and its height is replaced by the top face's. With
  // the default size, local (8, 3, -2) becomes (5, 0, -2).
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
  return PhysicsWorld::Get().SamplePosition(source, maxDistance);
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) {
  return PhysicsWorld::Get().CalculatePath(from, to, corners);
}

bool NavMesh::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                            unsigned int& startPolygon) {
  // The polygon is passed by address so that the search can both read it and store the new one for
  // the caller's next plan.
  return PhysicsWorld::Get().CalculatePath(from, to, corners, &startPolygon);
}

long NavMesh::BuildCount() {
  return NavigationMesh::builds();
}

// ---- Facade

Vec3 Physics::gravity() {
  return PhysicsWorld::Get().gravity();
}
void Physics::SetGravity(Vec3 g) {
  PhysicsWorld::Get().SetGravity(g);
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
  // Written as negated comparisons so that NaN fails them too. An infinite length needs its own
  // test, since dividing by it would not give a unit direction.
  if (!(len >= 1e-8f) || !std::isfinite(len) || !(maxDistance >= 0)) return std::nullopt;
  // The direction is made unit length so that maxDistance and the hit distance are in world units,
  // however long a vector the caller gave.
  return PhysicsWorld::Get().Raycast(origin, direction / len, maxDistance, hitTriggers, ignoreBody);
}

}  // namespace engine
