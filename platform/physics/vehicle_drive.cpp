#include "platform/physics/vehicle_drive.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"

namespace engine {

namespace {

Vec3 Glm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}

// Rolling resistance when nothing is pressed, and the engine's braking down to a lower chosen
// speed, as decelerations.
constexpr float kCoast = 1.5f;
constexpr float kEngineBraking = 5.0f;
// The drive eases off over the last units per second below the chosen speed, so it settles there.
constexpr float kEase = 2.0f;
// Backing up is slower than driving ahead.
constexpr float kReverseShare = 0.5f;
// Tyres push sideways at this share of the height from the centre of mass to the road: what
// keeps a car hard in a turn on its wheels rather than rolling it over.
constexpr float kRollInfluence = 0.1f;
// The same for the push along the road.
constexpr float kPitchInfluence = 0.2f;

// How far ahead the box round a car's rays is grown along its motion, in steps, and all round:
// the box moves in the fleet's tree only when the rays leave it.
constexpr float kLeadSteps = 4.0f;
constexpr float kLeafMargin = 0.2f;

// Bullet's closest-hit ray result, with the triangle of a mesh it met.
struct Closest : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int child = 0;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    return f;
  }
};

}  // namespace

// The cars attached to one world's physics, stepped in the order they came, and a tree of the
// boxes round the wheels' rays of those that step. Once a step this tree is met against the broad
// phase's two trees, which gives every car what its rays may meet in one walk, rather than one
// query of the broad phase per car.
struct VehicleDrive::Fleet {
  PhysicsWorld* physics = nullptr;
  std::vector<VehicleDrive*> list;
  std::vector<VehicleDrive*> stepping;  // this step's
  btDbvt rays;
};

void VehicleDrive::StepAll(btDynamicsWorld* world, btScalar dt) {
  auto* fleet = static_cast<Fleet*>(world->getWorldUserInfo());
  if (!fleet) return;
  fleet->stepping.clear();
  for (VehicleDrive* d : fleet->list)
    if (d->Prepare(*fleet, dt)) fleet->stepping.push_back(d);
  if (fleet->stepping.empty()) return;
  // Every broad-phase entry whose tree bounds meet a car's grown box; each car checks the exact
  // bounds against its own rays. Bounds as the broad phase holds them, for the moving and the
  // resting entries alike.
  struct Meeting : btDbvt::ICollide {
    void Process(const btDbvtNode* car, const btDbvtNode* entry) override {
      static_cast<VehicleDrive*>(car->data)->Meet(
          static_cast<const btBroadphaseProxy*>(entry->data));
    }
  } meeting;
  auto* broadphase = static_cast<btDbvtBroadphase*>(world->getBroadphase());
  for (const btDbvt& set : broadphase->m_sets)
    fleet->rays.collideTTpersistentStack(fleet->rays.m_root, set.m_root, meeting);
  for (VehicleDrive* d : fleet->stepping) d->Drive(dt);
}

VehicleDrive::VehicleDrive(ArcadeCar& car, Rigidbody& body) : car_(&car), body_(&body) {}

VehicleDrive::~VehicleDrive() {
  Release();
}

void VehicleDrive::Attach() {
  PhysicsWorld& physics = PhysicsWorld::Get();
  if (world_ == &physics) return;
  Detach();
  World& w = World::Get();
  auto* fleet = w.Service<Fleet>();
  if (!fleet) {
    w.SetService<Fleet>(std::make_shared<Fleet>());
    fleet = w.Service<Fleet>();
    // Room enough up front that a steady step allocates nothing.
    fleet->list.reserve(64);
    fleet->stepping.reserve(64);
  }
  if (fleet->physics != &physics) {
    // The cars of a world gone are not touched: only the lists and the tree are started anew.
    fleet->physics = &physics;
    fleet->list.clear();
    fleet->rays.clear();
    physics.dynamics().setInternalTickCallback(StepAll, fleet, true);
  }
  fleet->list.push_back(this);
  world_ = &physics;
}

void VehicleDrive::Detach() {
  // A world that is no longer the current one may be gone already; it steps no more either way.
  if (world_ && world_ == PhysicsWorld::Find())
    if (auto* fleet = World::Get().Service<Fleet>(); fleet && fleet->physics == world_) {
      std::erase(fleet->list, this);
      Leave(*fleet);
    }
  leaf_ = nullptr;
  world_ = nullptr;
  Release();
}

void VehicleDrive::Leave(Fleet& fleet) {
  if (leaf_) fleet.rays.remove(leaf_);
  leaf_ = nullptr;
}

void VehicleDrive::Release() {
  for (auto& ref : colliders_)
    if (auto* w = ref.get()) w->drive_ = nullptr;
  colliders_.clear();
  wheels_.clear();
  chassis_ = nullptr;
}

std::optional<WheelHit> VehicleDrive::Hit(size_t i) const {
  if (i >= wheels_.size() || !wheels_[i].down) return std::nullopt;
  const Wheel& w = wheels_[i];
  return WheelHit{w.groundRef.get(), Glm(w.contact), w.distance};
}

float VehicleDrive::Offset(size_t i) const {
  if (i >= wheels_.size()) return 0;
  return wheels_[i].length - wheels_[i].rest + wheels_[i].droop;
}

void VehicleDrive::Build(btRigidBody& chassis) {
  Release();
  ArcadeCar& car = *car_.get();
  Rigidbody& rb = *body_.get();
  chassis_ = &chassis;
  // Car against car: slick shells, so a ram pushes and spins the other car rather than giving
  // the rammer a grip to climb it by.
  chassis.setFriction(0.1f);
  chassis.setRestitution(0.0f);
  // Without the gyroscopic term: with the pitch of a hard start it turned the car off its line.
  chassis.setFlags(chassis.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);

  const Transform& t = rb.transform();
  const Quat toLocal = glm::inverse(glm::normalize(t.rotation()));
  const float mass = std::max(rb.mass, 1e-3f);
  const float k = std::max(car.suspensionStiffness, 1.0f);
  auto all = car.gameObject().GetComponentsInChildren<WheelCollider>();
  const float n = static_cast<float>(std::max<size_t>(all.size(), 1));
  // The spring sags under the car's weight; the wheels are hung that much higher so that, at
  // rest, each stands where its collider's centre is.
  const float sag = std::fabs(Physics::gravity().y) / (n * k);
  // Critically damped for a quarter of the car's mass on each wheel, a little under.
  const float critical = 2.0f * std::sqrt(k / n);
  float frontZ = -1e9f, rearZ = 1e9f;
  std::vector<Vec3> places;
  for (WheelCollider* w : all) {
    Vec3 local = toLocal * (w->worldCenter() - t.position());
    places.push_back(local);
    frontZ = std::max(frontZ, local.z);
    rearZ = std::min(rearZ, local.z);
  }
  wheelBase_ = std::max(frontZ - rearZ, 0.5f);
  const float middle = (frontZ + rearZ) * 0.5f;
  for (size_t i = 0; i < all.size(); ++i) {
    WheelCollider& w = *all[i];
    Wheel wheel;
    wheel.rest = std::max(w.suspensionDistance, 0.02f);
    wheel.radius = std::max(w.radius, 0.05f);
    // The spring gives as far as its length at rest, either way: from nothing to twice it.
    wheel.shortest = 0.0f;
    wheel.longest = 2.0f * wheel.rest;
    // Front: ahead of the middle, or the first half when they all stand level.
    wheel.front = frontZ - rearZ > 1e-3f ? places[i].z > middle : i < all.size() / 2;
    wheel.droop = std::min(sag, wheel.rest * 0.9f);
    wheel.length = wheel.rest;
    const Vec3 hang = places[i] + Vec3(0, wheel.rest - wheel.droop, 0);
    wheel.mount = btVector3(hang.x, hang.y, hang.z);
    wheel.stiffness = k;
    wheel.compression = 0.6f * critical;
    wheel.relaxation = 0.8f * critical;
    wheel.maxForce = mass * 100.0f;
    wheel.slip = std::max(car.grip, 0.0f);
    w.drive_ = this;
    w.index_ = i;
    colliders_.emplace_back(&w);
    wheels_.push_back(wheel);
  }
}

void VehicleDrive::Steer(btRigidBody& chassis) {
  ArcadeCar& car = *car_.get();
  const btVector3 ahead = chassis.getCenterOfMassTransform().getBasis().getColumn(2);
  const float v = chassis.getLinearVelocity().dot(ahead);
  // Steering aims for the car's turn rate at this speed (a wheelbase turning about its rear),
  // never past the wheels' lock.
  float angle = 0;
  if (car.steer != 0) {
    const float lock = glm::radians(std::clamp(car.maxSteerAngle, 0.0f, 60.0f));
    const float needed = std::atan(glm::radians(std::max(car.turnRate, 0.0f)) * wheelBase_ /
                                   std::max(std::fabs(v), 1.0f));
    angle = std::clamp(car.steer, -1.0f, 1.0f) * std::min(lock, needed);
  }
  steerCos_ = angle == 0 ? 1.0f : std::cos(angle);
  steerSin_ = angle == 0 ? 0.0f : std::sin(angle);
  for (Wheel& w : wheels_) w.steering = w.front ? angle : 0.0f;
}

// Each wheel's ray, from the top of its spring straight down the body, rest length and radius
// long, and the box round them all; the tree's leaf for that box moves when the rays leave it.
bool VehicleDrive::Prepare(Fleet& fleet, float dt) {
  Rigidbody* rb = body_.get();
  ArcadeCar* car = car_.get();
  btRigidBody* chassis = rb ? rb->bt_ : nullptr;
  if (!car || !chassis || !chassis->isInWorld() || rb->isKinematic || chassis->getInvMass() <= 0) {
    Release();  // no body to stand on: the wheels touch nothing
    Leave(fleet);
    return false;
  }
  if (chassis != chassis_) Build(*chassis);
  const bool input = car->throttle != 0 || car->steer != 0;
  if (!chassis->isActive()) {
    if (!input) {
      Leave(fleet);
      return false;  // parked: it stays as it stands, wheels down
    }
    rb->WakeUp();
  }
  if (wheels_.empty()) {
    Leave(fleet);
    return false;
  }
  layer_ = rb->gameObject().layer;
  const btTransform& pose = chassis->getCenterOfMassTransform();
  const btVector3 down = -pose.getBasis().getColumn(1);
  down_ = down;
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (Wheel& w : wheels_) {
    w.top = pose(w.mount);
    w.reach = w.rest + w.radius;
    w.end = w.top + down * w.reach;
    w.lo = w.top, w.hi = w.top;
    w.lo.setMin(w.end), w.hi.setMax(w.end);
    lo.setMin(w.lo), hi.setMax(w.hi);
    w.best = nullptr;
    w.along = w.reach;  // only what is nearer than the ray's end counts
  }
  lo_ = lo;
  hi_ = hi;
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  if (!leaf_) {
    box.Expand(btVector3(kLeafMargin, kLeafMargin, kLeafMargin));
    leaf_ = fleet.rays.insert(box, this);
  } else {
    const btVector3 lead = chassis->getLinearVelocity() * (kLeadSteps * dt);
    fleet.rays.update(leaf_, box, lead, kLeafMargin);
  }
  return true;
}

// What a car's rays may meet: solids only, not the car's own body, nor layers the car ignores.
// Each ray keeps the nearest; of two met at the same distance, the older broad-phase entry, so
// the answer does not hang on the order they come in. Boxes (the road, kerbs, walls) are tested
// in closed form, anything else by Bullet's own test of that one object. Plain pointers to what
// was met: they are read back within the same step, while every collider met is still there.
void VehicleDrive::Meet(const btBroadphaseProxy* proxy) {
  // The tree's bounds are grown; the exact ones pass over what lies near but off the rays.
  if (!TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, lo_, hi_)) return;
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  // A switched-off collider meets nothing; neither do triggers, nor the car itself.
  if (proxy->m_collisionFilterGroup == 0 || o == chassis_ || !o->hasContactResponse() ||
      world_->LayersIgnored(layer_, world_->LayerOf(o)))
    return;
  const btCollisionShape* shape = o->getCollisionShape();
  const int id = proxy->m_uniqueId;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    MeetBox(*o, *static_cast<const btBoxShape*>(shape), id);
    return;
  }
  for (Wheel& w : wheels_) {
    if (!TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, w.lo, w.hi)) continue;
    const bool older = w.best && id < w.bestId;
    const btTransform fromT(btQuaternion::getIdentity(), w.top),
        toT(btQuaternion::getIdentity(), w.end);
    Closest cb(w.top, w.end);
    // Bullet reports only what is nearer than this: an older entry may tie.
    const btScalar nearest = w.along / w.reach;
    cb.m_closestHitFraction = older ? std::nextafter(nearest, btScalar(2)) : nearest;
    btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape,
                                    o->getWorldTransform(), cb);
    if (!cb.hasHit()) continue;
    const float t = cb.m_closestHitFraction * w.reach;
    if (t < w.along || (t == w.along && older)) {
      w.best = o, w.along = t, w.bestChild = cb.child, w.bestId = id;
      w.bestNormal = cb.m_hitNormalWorld.safeNormalize();
    }
  }
}

// The rays against one box in closed form, in the box's frame: where each enters it (the
// largest entry over the three pairs of faces, before any exit), and through which face. The
// rays share their direction, so what hangs on it alone is worked out once.
void VehicleDrive::MeetBox(const btCollisionObject& o, const btBoxShape& box, int id) {
  const btTransform& pose = o.getWorldTransform();
  const btMatrix3x3& basis = pose.getBasis();
  const btVector3 half = box.getHalfExtentsWithMargin();
  // A box that lies square to the world (the road, most walls) needs no turning into its frame.
  const bool square = basis == btMatrix3x3::getIdentity();
  const btVector3 v = square ? down_ : down_ * basis;  // the rays' direction in the box's frame
  btScalar inv[3], nearFace[3], farFace[3], side[3];
  bool parallel[3];
  for (int k = 0; k < 3; ++k) {
    parallel[k] = std::fabs(v[k]) < 1e-12f;
    inv[k] = parallel[k] ? 0 : 1 / v[k];
    // Entered through the face the ray comes at, left through the other.
    side[k] = v[k] > 0 ? -1 : 1;
    nearFace[k] = v[k] > 0 ? -half[k] : half[k];
    farFace[k] = -nearFace[k];
  }
  const btVector3 lo = o.getBroadphaseHandle()->m_aabbMin, hi = o.getBroadphaseHandle()->m_aabbMax;
  for (Wheel& w : wheels_) {
    if (!TestAabbAgainstAabb2(lo, hi, w.lo, w.hi)) continue;
    const btVector3 at = square ? w.top - pose.getOrigin() : (w.top - pose.getOrigin()) * basis;
    btScalar enter = 0, leave = w.along;
    int axis = -1;
    bool miss = false;
    for (int k = 0; k < 3 && !miss; ++k) {
      if (parallel[k]) {
        miss = at[k] < -half[k] || at[k] > half[k];
        continue;
      }
      const btScalar t0 = (nearFace[k] - at[k]) * inv[k], t1 = (farFace[k] - at[k]) * inv[k];
      if (t0 > enter) enter = t0, axis = k;
      leave = std::min(leave, t1);
      miss = enter > leave;
    }
    // Starting inside there is no face to stand on.
    if (miss || axis < 0) continue;
    if (enter < w.along || (enter == w.along && w.best && id < w.bestId)) {
      w.best = &o, w.along = enter, w.bestChild = 0, w.bestId = id;
      w.bestNormal = basis.getColumn(axis) * side[axis];
    }
  }
}

// The spring and damper push the body up along the road's normal where each ray met it; the
// wheels' impulses are summed and applied together.
void VehicleDrive::Suspend(btRigidBody& chassis, float dt) {
  const btVector3& com = chassis.getCenterOfMassPosition();
  const float mass = 1.0f / chassis.getInvMass();
  btVector3 linear(0, 0, 0), turning(0, 0, 0);
  for (Wheel& w : wheels_) {
    w.down = w.best != nullptr;
    if (!w.down) {
      w.length = w.rest;
      w.force = 0;
      w.normal = -down_;
      continue;
    }
    w.length = std::clamp(w.along - w.radius, w.shortest, w.longest);
    w.contact = w.top + down_ * w.along;
    w.normal = w.bestNormal;
    // The wheel's centre hangs below the top of the spring by its rest length less the droop.
    w.distance = std::fabs(w.along - (w.rest - w.droop));
    // Still on the same ground (the usual case): no new handle to it.
    Collider* ground = world_->ColliderOf(w.best, w.bestChild);
    if (w.groundRef.get() != ground) w.groundRef = ground;
    // How fast the spring closes: the body's speed at the contact along the normal, over the
    // share of the normal the spring lies along (no more than ten times it, on a steep face).
    const btVector3 at = w.contact - com;
    const float facing = w.normal.dot(down_);
    float inv = 10.0f, closing = 0;
    if (facing < -0.1f) {
      inv = -1.0f / facing;
      closing = w.normal.dot(chassis.getVelocityInLocalPoint(at)) * inv;
    }
    float force = w.stiffness * (w.rest - w.length) * inv;
    force -= (closing < 0 ? w.compression : w.relaxation) * closing;
    w.force = std::max(force * mass, 0.0f);
    const btVector3 j = w.normal * (std::min(w.force, w.maxForce) * dt);
    linear += j;
    turning += at.cross(j * chassis.getLinearFactor());
  }
  chassis.applyCentralImpulse(linear);
  chassis.applyTorqueImpulse(turning);
}

// The tyres' side grip: each wheel on the ground takes out a share of the body's sideways speed
// at its contact, along its axle as steered, no more than its load holds; pushed at a tenth of
// the height of the centre of mass, so a hard turn keeps the car on its wheels.
void VehicleDrive::Grip(btRigidBody& chassis, float dt) {
  const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
  const btVector3 right = basis.getColumn(0), up = basis.getColumn(1), ahead = basis.getColumn(2);
  const btVector3& com = chassis.getCenterOfMassPosition();
  const btVector3& inertia = chassis.getInvInertiaDiagLocal();
  for (Wheel& w : wheels_) {
    w.axle = w.steering == 0 ? right : right * steerCos_ - ahead * steerSin_;
    w.side = 0;
    if (!w.down) continue;
    btVector3& axle = w.across;
    axle = w.axle - w.normal * w.axle.dot(w.normal);
    if (axle.length2() < 1e-12f) continue;
    axle.normalize();
    const btVector3 at = w.contact - com;
    const float slide = axle.dot(chassis.getVelocityInLocalPoint(at));
    // What an impulse along the axle there does to that speed: the body's mass and its turning.
    const btVector3 turn = at.cross(axle) * basis;  // in the body's frame
    const float reach = chassis.getInvMass() + (inertia * turn).dot(turn);
    if (reach <= 0) continue;
    const float most = w.force * dt * w.slip;
    w.side = std::clamp(-0.2f * slide / reach, -most, most);
  }
  btVector3 linear(0, 0, 0), turning(0, 0, 0);
  bool any = false;
  for (Wheel& w : wheels_) {
    if (w.side == 0) continue;
    btVector3 at = w.contact - com;
    at -= up * (up.dot(at) * (1.0f - kRollInfluence));
    const btVector3 j = w.across * w.side;
    linear += j;
    turning += at.cross(j * chassis.getLinearFactor());
    any = true;
  }
  if (!any) return;
  chassis.applyCentralImpulse(linear);
  chassis.applyTorqueImpulse(turning);
}

void VehicleDrive::Push(btRigidBody& chassis, float dt) {
  ArcadeCar& car = *car_.get();
  const btVector3 ahead = chassis.getCenterOfMassTransform().getBasis().getColumn(2);
  const btVector3 up = chassis.getCenterOfMassTransform().getBasis().getColumn(1);
  const float v = chassis.getLinearVelocity().dot(ahead);
  const float boost = car.nos ? std::max(car.nosMultiplier, 0.0f) : 1.0f;
  const float top = std::max(car.maxSpeed, 0.0f) * boost;
  const float throttle = std::clamp(car.throttle, -1.0f, 1.0f);
  float drive = 0, brake = 0;  // accelerations: along the heading, and against the motion
  if ((throttle > 0 && v < -0.5f) || (throttle < 0 && v > 0.5f)) {
    brake = std::max(car.brakeDeceleration, 0.0f);  // pressing against the motion brakes
  } else if (throttle == 0) {
    brake = kCoast;
  } else {
    const float wanted = std::fabs(throttle) * top * (throttle < 0 ? kReverseShare : 1.0f);
    const float gap = wanted - std::fabs(v);
    if (gap > 0)
      drive = (throttle > 0 ? 1.0f : -1.0f) * std::max(car.acceleration, 0.0f) * boost *
              std::min(1.0f, gap / kEase);
    else
      brake = gap < -kEase ? kEngineBraking : kCoast;
  }
  int down = 0;
  for (const Wheel& w : wheels_) down += w.down;
  if (down == 0 || (drive == 0 && brake == 0)) return;
  const float mass = 1.0f / chassis.getInvMass();
  // Each wheel on the ground takes its share of the whole car's push: all four drive, so none
  // spins out on its own, and a car with two wheels down pushes half as hard. Brakes take off
  // no more than the speed there is.
  float total = drive * mass * dt;
  if (brake > 0) total = -std::copysign(std::min(brake * dt, std::fabs(v)) * mass, v);
  const float share = total / static_cast<float>(wheels_.size());
  const btVector3& com = chassis.getCenterOfMassPosition();
  btVector3 linear(0, 0, 0), turning(0, 0, 0);
  for (const Wheel& w : wheels_) {
    if (!w.down) continue;
    // Along the road under the wheel, the way the wheel points.
    btVector3 along = w.normal.cross(-w.axle);
    if (along.length2() < 1e-8f) continue;
    along.normalize();
    // No more than the tyre holds under its load.
    const float most = w.force * dt * w.slip;
    const float j = std::clamp(share, -most, most);
    // Pushed near the height of the centre of mass, so a hard start or stop pitches the car a
    // little rather than lifting its nose wheels off the road.
    btVector3 at = w.contact - com;
    at -= up * (up.dot(at) * (1.0f - kPitchInfluence));
    linear += along * j;
    turning += at.cross(along * j * chassis.getLinearFactor());
  }
  chassis.applyCentralImpulse(linear);
  chassis.applyTorqueImpulse(turning);
}

void VehicleDrive::Drive(float dt) {
  btRigidBody& chassis = *chassis_;
  Steer(chassis);
  Suspend(chassis, dt);
  Grip(chassis, dt);
  Push(chassis, dt);
}

}  // namespace engine
