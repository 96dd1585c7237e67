#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/log.h"
#include "platform/physics/box_box.h"
#include "platform/physics/solver.h"
#include "platform/world.h"

namespace engine {

namespace {

// Broad-phase groups: fixed things (static solids, triggers without a body) meet only moving
// ones, so the broad phase never pairs two of them.
constexpr int kMovingGroup = 1;
constexpr int kFixedGroup = 2;
// A collider's class.
constexpr int kBox = 1, kSphere = 2, kCapsule = 3, kMesh = 4;
// User index of a Bullet object: what its user pointer is.
constexpr int kIsPart = 1;
constexpr int kIsBody = 2;

btVector3 Bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
Vec3 Glm(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btQuaternion Bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
Quat Glm(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
btTransform Pose(Vec3 p, Quat q) {
  return btTransform(Bt(q), Bt(p));
}

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
         glm::dot(q, q) > 1e-12f;
}

Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Finite(a) && Finite(b) for two vectors in one test: a difference of a number with itself is
// zero unless it is infinite or none, and a sum of zeros is zero.
bool BothFinite(const btVector3& a, const btVector3& b) {
  const float z = (a.x() - a.x()) + (a.y() - a.y()) + (a.z() - a.z()) + (b.x() - b.x()) +
                  (b.y() - b.y()) + (b.z() - b.z());
  return z == 0;
}
// Finite(p) && Finite(q), the same way.
bool PoseFinite(Vec3 p, Quat q) {
  const float z = (p.x - p.x) + (p.y - p.y) + (p.z - p.z) + (q.x - q.x) + (q.y - q.y) +
                  (q.z - q.z) + (q.w - q.w);
  return z == 0 && glm::dot(q, q) > 1e-12f;
}

// The passes over every body and part each step read a few scattered objects for each (its
// record, its Bullet body, its component and transform); with a thousand cars they are not in
// the nearer caches any more. These ask for them some entries ahead, each once the pointer that
// leads to it has arrived.
void Prefetch(const void* p) {
  __builtin_prefetch(p);
}
void PrefetchBullet(const btCollisionObject* o) {
  const char* c = reinterpret_cast<const char*>(&o->getWorldTransform());
  Prefetch(c);           // the placement
  Prefetch(c + 64);      // the rest of it
  Prefetch(c + 3 * 64);  // activation, shape
}

// Where `key` stands in the sorted `keys`, or keys.size() if it is not there. The halving picks
// its half without a branch: the pairs of a step come in no order the branch predictor could
// learn, and a missed guess at every level costs more than the comparisons.
size_t SortedFind(const std::vector<uint64_t>& keys, uint64_t key) {
  if (keys.empty()) return 0;
  const uint64_t* first = keys.data();
  size_t n = keys.size();
  while (n > 1) {
    const size_t half = n / 2;
    first = first[half] <= key ? first + half : first;
    n -= half;
  }
  return *first == key ? static_cast<size_t>(first - keys.data()) : keys.size();
}

uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xffffffffu);
}

// Drag as a fraction of speed lost per second, for Bullet's damping.
float Damping(float drag) {
  return drag > 0 ? 1.0f - std::exp(-drag) : 0.0f;
}

std::string NameOf(const Component& c) {
  return "'" + c.gameObject().name + "'";
}

// Bullet's step works out each body's next placement for the swept contacts of bodies that
// have a motion threshold set (continuous collision), then drops it for the others. No body of
// ours sets one, so the others skip that work; one that did would still get its swept contacts.
// Its damping raises one less-than-one number to the step's length for every body twice a step;
// bodies share a few damping values, so each power is worked out once and reused (the same
// numbers: the same call with the same arguments). Our bodies never turn on Bullet's additional
// damping, which this leaves out.
//
// A step predicts each body's placement twice with the same exponential map: before the
// contacts (for the swept bounds) and after the solve (where the body goes). Both start from
// the same turn, so the second reuses the first's quaternion of it, and the first's whole
// predicted turn when the solve left the spin as it was; the numbers are Bullet's, bit for bit.
// The bounds of a box body are worked out in place rather than through its shape's virtual call.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar dt) override {
    predictions_.resize(m_nonStaticRigidBodies.size());
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody& body = *m_nonStaticRigidBodies[i];
      Prediction& p = predictions_[i];
      p.body = nullptr;
      if (body.isStaticOrKinematicObject()) continue;
      // Velocity changes only here, the integration below reads it.
      body.setLinearVelocity(body.getLinearVelocity() * Kept(body.getLinearDamping(), dt));
      body.setAngularVelocity(body.getAngularVelocity() * Kept(body.getAngularDamping(), dt));
      const btTransform& now = body.getWorldTransform();
      btTransform& next = body.getInterpolationWorldTransform();
      p.body = &body;
      p.basis = now.getBasis();
      now.getBasis().getRotation(p.from);
      p.spin = body.getAngularVelocity();
      p.dt = dt;
      next.setOrigin(now.getOrigin() + body.getLinearVelocity() * dt);
      Turn(p.from, p.spin, dt, now.getBasis(), next.getBasis());
      p.turned = next.getBasis();
    }
  }

  void createPredictiveContacts(btScalar dt) override {
    releasePredictiveContacts();
    const bool continuous = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      if (continuous && m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, dt);
      else
        m_nonStaticRigidBodies[i]->setHitFraction(1.f);
    }
  }

  void integrateTransforms(btScalar dt) override {
    if (m_applySpeculativeContactRestitution) {
      btDiscreteDynamicsWorld::integrateTransforms(dt);
      return;
    }
    const bool continuous = getDispatchInfo().m_useContinuous;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody& body = *m_nonStaticRigidBodies[i];
      if (continuous && body.getCcdSquareMotionThreshold() != 0) {
        integrateTransformsInternal(&m_nonStaticRigidBodies[i], 1, dt);
        continue;
      }
      body.setHitFraction(1.f);
      if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
      const btTransform& now = body.getWorldTransform();
      btTransform next;
      next.setOrigin(now.getOrigin() + body.getLinearVelocity() * dt);
      // The solve may have moved the body (its overlaps pushed apart): then it starts afresh.
      const Prediction* p =
          i < static_cast<int>(predictions_.size()) && predictions_[i].body == &body
              ? &predictions_[i]
              : nullptr;
      if (p && Same(p->basis, now.getBasis())) {
        if (p->dt == dt && Same(p->spin, body.getAngularVelocity()))
          next.setBasis(p->turned);
        else
          Turn(p->from, body.getAngularVelocity(), dt, now.getBasis(), next.getBasis());
      } else {
        btQuaternion from;
        now.getBasis().getRotation(from);
        Turn(from, body.getAngularVelocity(), dt, now.getBasis(), next.getBasis());
      }
      body.proceedToTransform(next);
    }
  }

  // Islands as Bullet makes them (bodies sharing a broad-phase pair, a joint or a swept contact
  // are one, with its union-find and so its island ids, solved in the order of those ids), in
  // fewer passes and without its two sorts: each island's bodies come in the world's order (the
  // solve's numbers do not hang on it) and its contact manifolds newest first, where Bullet's
  // sort by island left them in an order of its own (newest first too in an island of two or
  // three). A stack settles sooner solved from the contact made last, its top, down. Joints,
  // batched islands or an unsplit world go Bullet's own way.
  void calculateSimulationIslands() override {
    own_ = m_constraints.size() == 0 && getSolverInfo().m_minimumSolverBatchSize <= 1 &&
           m_islandManager->getSplitIslands();
    if (!own_) {
      btDiscreteDynamicsWorld::calculateSimulationIslands();
      return;
    }
    movers_.resize(0);
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      o->setHitFraction(1);
      if (o->isStaticOrKinematicObject()) {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
        continue;
      }
      o->setIslandTag(movers_.size());
      o->setCompanionId(-1);
      movers_.push_back(o);
    }
    const int n = movers_.size();
    root_.resize(n);
    for (int k = 0; k < n; ++k) root_[k] = k;
    // Two bodies are one island while they touch or their exact bounds meet (not the tree's grown
    // ones, so how far those reach ahead changes no island). Every pair of bodies that may touch
    // has its manifold.
    btPersistentManifold** all = m_dispatcher1->getInternalManifoldPointer();
    for (int i = 0, count = m_dispatcher1->getNumManifolds(); i < count; ++i) {
      const btCollisionObject* a = all[i]->getBody0();
      const btCollisionObject* b = all[i]->getBody1();
      if (!a->mergesSimulationIslands() || !b->mergesSimulationIslands()) continue;
      const btBroadphaseProxy* p = a->getBroadphaseHandle();
      const btBroadphaseProxy* q = b->getBroadphaseHandle();
      if (all[i]->getNumContacts() > 0 ||
          (p && q && TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, q->m_aabbMin, q->m_aabbMax)))
        Unite(a->getIslandTag(), b->getIslandTag());
    }
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
      const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
      const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
      if (a && b && !a->isStaticOrKinematicObject() && !b->isStaticOrKinematicObject())
        Unite(a->getIslandTag(), b->getIslandTag());
    }
    for (int k = 0; k < n; ++k) movers_[k]->setIslandTag(Find(k));
  }

  void solveConstraints(btContactSolverInfo& info) override {
    if (!own_) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    m_constraintSolver->prepareSolve(getNumCollisionObjects(), m_dispatcher1->getNumManifolds());
    GatherIslands();
    // Each island with a body awake goes to the solver on its own, in the order of island ids.
    const int islands = starts_.size() - 1;
    for (int i = 0; i < islands; ++i) {
      btCollisionObject** bodies = &bodies_[starts_[i]];
      const int count = starts_[i + 1] - starts_[i];
      bool awake = false;
      for (int k = 0; k < count && !awake; ++k) awake = bodies[k]->isActive();
      if (!awake) continue;
      const int id = bodies[0]->getIslandTag();
      // An island whose manifolds hold no contact point (a car on its wheels paired with the road
      // below) touches nothing: the solver moves it without a solve, to the same numbers.
      const int first = first_[id], manifolds = touching_[id] ? first_[id + 1] - first : 0;
      m_constraintSolver->solveGroup(bodies, count, manifolds ? &manifolds_[first] : nullptr,
                                     manifolds, nullptr, 0, info, m_debugDrawer, m_dispatcher1);
    }
    m_constraintSolver->allSolved(info, m_debugDrawer);
  }

  // Bullet's bounds update, in its order and with its numbers (the contact threshold round the
  // shape, the predicted placement's bounds added for a moving body), boxes in place.
  void updateAabbs() override {
    const btVector3 grow(gContactBreakingThreshold, gContactBreakingThreshold,
                         gContactBreakingThreshold);
    const bool swept = getDispatchInfo().m_useContinuous;
    const int n = m_collisionObjects.size();
    for (int i = 0; i < n; ++i) {
      // A thousand bodies' objects, shapes, proxies and tree leaves are far out of the cache:
      // each is asked for some places ahead, once the pointer that leads to it has arrived.
      if (i + 8 < n) PrefetchBullet(m_collisionObjects[i + 8]);
      if (i + 4 < n) {
        const btCollisionObject* ahead = m_collisionObjects[i + 4];
        Prefetch(ahead->getCollisionShape());
        Prefetch(ahead->getBroadphaseHandle());
      }
      if (i + 2 < n) {
        if (const auto* proxy =
                static_cast<const btDbvtProxy*>(m_collisionObjects[i + 2]->getBroadphaseHandle()))
          Prefetch(proxy->leaf);
      }
      btCollisionObject* o = m_collisionObjects[i];
      if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
      const btCollisionShape* shape = o->getCollisionShape();
      if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        updateSingleAabb(o);
        continue;
      }
      const auto& box = *static_cast<const btBoxShape*>(shape);
      const btVector3& half = box.getHalfExtentsWithoutMargin();
      const btScalar margin = box.getMargin();
      btVector3 lo, hi;
      btTransformAabb(half, margin, o->getWorldTransform(), lo, hi);
      lo -= grow;
      hi += grow;
      if (swept && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
          !o->isStaticOrKinematicObject()) {
        btVector3 lo2, hi2;
        btTransformAabb(half, margin, o->getInterpolationWorldTransform(), lo2, hi2);
        lo2 -= grow;
        hi2 += grow;
        lo.setMin(lo2);
        hi.setMax(hi2);
      }
      // Bullet's own handling (and warning) of a body whose bounds ran away.
      if (!o->isStaticObject() && !((hi - lo).length2() < btScalar(1e12))) {
        updateSingleAabb(o);
        continue;
      }
      m_broadphasePairCache->setAabb(o->getBroadphaseHandle(), lo, hi, m_dispatcher1);
    }
  }

 private:
  // Bullet's exponential map of a spin over `dt` applied to the turn `from` (the quaternion of
  // `basis`), written to `out`; `basis` stays when the result is degenerate.
  static void Turn(const btQuaternion& from, const btVector3& spin, btScalar dt,
                   const btMatrix3x3& basis, btMatrix3x3& out) {
    btScalar angle = 0;
    const btScalar angle2 = spin.length2();
    if (angle2 > SIMD_EPSILON) angle = btSqrt(angle2);
    if (angle * dt > ANGULAR_MOTION_THRESHOLD) angle = ANGULAR_MOTION_THRESHOLD / dt;
    btVector3 axis;
    // Half the turn's angle: Bullet writes it as 0.5 * angle * dt for the sine and as
    // angle * dt * 0.5 for the cosine, the same number (a halving is exact), so one call of
    // sincosf gives both (its values are sinf's and cosf's, checked for every float to 0.8).
    const btScalar half = angle * dt * btScalar(0.5);
    const btScalar cosine = btCos(half);
    if (angle < btScalar(0.001))  // sin(x)/x by its series near zero
      axis =
          spin * (btScalar(0.5) * dt - (dt * dt * dt) * (btScalar(0.020833333333)) * angle * angle);
    else
      axis = spin * (btSin(half) / angle);
    btQuaternion turned = btQuaternion(axis.x(), axis.y(), axis.z(), cosine) * from;
    turned.safeNormalize();
    if (turned.length2() > SIMD_EPSILON)
      out.setRotation(turned);
    else
      out = basis;
  }
  int Find(int k) {  // with Bullet's path halving
    while (k != root_[k]) {
      root_[k] = root_[root_[k]];
      k = root_[k];
    }
    return k;
  }
  void Unite(int a, int b) {  // the first's root goes under the second's, as in Bullet's
    a = Find(a);
    b = Find(b);
    if (a != b) root_[a] = b;
  }

  // The bodies of each island together (islands by id, each's bodies in the world's order), their
  // sleep settled as Bullet's does it, and the contact manifolds that need solving in Bullet's
  // order: by island, as its sort leaves them.
  void GatherIslands() {
    const int n = movers_.size();
    count_.resize(n + 1);
    for (int k = 0; k <= n; ++k) count_[k] = 0;
    for (int k = 0; k < n; ++k) ++count_[movers_[k]->getIslandTag()];
    // count_ becomes each island's first place; starts_ the islands' in turn, and one past.
    starts_.resize(0);
    for (int r = 0, at = 0; r < n; ++r) {
      const int c = count_[r];
      count_[r] = at;
      if (c) starts_.push_back(at);
      at += c;
    }
    starts_.push_back(n);
    bodies_.resize(n);
    for (int k = 0; k < n; ++k) bodies_[count_[movers_[k]->getIslandTag()]++] = movers_[k];
    // An island sleeps once all of its bodies would; one that would not wakes the sleepers.
    for (int i = 0; i + 1 < starts_.size(); ++i) {
      btCollisionObject** bodies = &bodies_[starts_[i]];
      const int count = starts_[i + 1] - starts_[i];
      bool sleeping = true;
      for (int k = 0; k < count && sleeping; ++k) {
        const int state = bodies[k]->getActivationState();
        sleeping = state != ACTIVE_TAG && state != DISABLE_DEACTIVATION;
      }
      for (int k = 0; k < count; ++k) {
        if (sleeping) {
          bodies[k]->setActivationState(ISLAND_SLEEPING);
        } else if (bodies[k]->getActivationState() == ISLAND_SLEEPING) {
          bodies[k]->setActivationState(WANTS_DEACTIVATION);
          bodies[k]->setDeactivationTime(0);
        }
      }
    }
    // Then the manifolds, each island's together, newest first.
    keyed_.resize(0);
    touching_.resize(n + 1);
    for (int r = 0; r < n; ++r) count_[r] = touching_[r] = 0;
    const bool touching = getDispatchInfo().m_deterministicOverlappingPairs;
    btPersistentManifold** all = m_dispatcher1->getInternalManifoldPointer();
    for (int i = 0, count = m_dispatcher1->getNumManifolds(); i < count; ++i) {
      btPersistentManifold* m = all[i];
      if (touching && m->getNumContacts() == 0) continue;
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING)
        continue;
      // A kinematic body touching wakes what it touches, and merges no islands.
      if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING &&
          a->hasContactResponse())
        b->activate();
      if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING &&
          b->hasContactResponse())
        a->activate();
      if (!m_dispatcher1->needsResponse(a, b)) continue;
      // Bodies of two islands share no contact, only a pair whose bounds are apart: nothing for
      // either island's solve (which would take both bodies in).
      if (a->getIslandTag() >= 0 && b->getIslandTag() >= 0 &&
          a->getIslandTag() != b->getIslandTag())
        continue;
      const int island = a->getIslandTag() >= 0 ? a->getIslandTag() : b->getIslandTag();
      keyed_.push_back({island, m});
      ++count_[island];
      if (m->getNumContacts() > 0) touching_[island] = 1;
    }
    first_.resize(n + 1);
    for (int r = 0, at = 0; r <= n; ++r) {
      first_[r] = at;
      at += count_[r];
      count_[r] = first_[r];
    }
    manifolds_.resize(keyed_.size());
    for (int i = keyed_.size() - 1; i >= 0; --i)
      manifolds_[count_[keyed_[i].island]++] = keyed_[i].manifold;
  }

  static bool Same(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
  }
  static bool Same(const btMatrix3x3& a, const btMatrix3x3& b) {
    return Same(a[0], b[0]) && Same(a[1], b[1]) && Same(a[2], b[2]);
  }

  // The share of a speed kept over `dt` under `damping`: (1 - damping)^dt.
  btScalar Kept(btScalar damping, btScalar dt) {
    for (Power& p : powers_)
      if (p.damping == damping && p.dt == dt) return p.value;
    Power& p = powers_[next_];
    next_ = (next_ + 1) % kPowers;
    p = {damping, dt, btPow(btScalar(1) - damping, dt)};
    return p.value;
  }
  struct Power {
    btScalar damping = -1, dt = -1, value = 1;
  };
  static constexpr int kPowers = 4;
  Power powers_[kPowers];
  int next_ = 0;
  // A body's first prediction of a step, by its place among the moving bodies.
  struct Prediction {
    const btRigidBody* body = nullptr;
    // The turn it started from, the one it predicted; the first as a quaternion.
    btMatrix3x3 basis = btMatrix3x3::getIdentity(), turned = btMatrix3x3::getIdentity();
    btQuaternion from = btQuaternion::getIdentity();
    btVector3 spin{0, 0, 0};
    btScalar dt = 0;
  };
  btAlignedObjectArray<Prediction> predictions_;
  // This step's islands: whether they are ours, the bodies that move (by their place, which is
  // their island tag until the roots are known), the union-find over them, each island's first
  // place in bodies_ (and one past the last), and its contact manifolds with their island ids.
  bool own_ = false;
  btAlignedObjectArray<btCollisionObject*> movers_, bodies_;
  btAlignedObjectArray<int> root_, count_, starts_, first_, touching_;
  struct Keyed {
    int island;
    btPersistentManifold* manifold;
  };
  btAlignedObjectArray<Keyed> keyed_;
  btAlignedObjectArray<btPersistentManifold*> manifolds_;
};

// Bullet's tree broad phase, with a moved leaf's new pairs found by walking each tree against the
// leaf's box alone rather than pairing node against node: the same nodes are met in the same
// order and the same pairs added in it, as Bullet's walk would. A moving leaf reaches ahead by
// how far its bounds moved, not by a share of its size. Everything else (a leaf leaving the fixed
// set, deferred collision) is Bullet's.
class Broadphase : public btDbvtBroadphase {
 public:
  // A moving leaf reaches as far ahead as its bounds go in this many steps at their last speed.
  static constexpr btScalar kLeadSteps = 8;

  void setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (m_deferedcollide || proxy->stage == STAGECOUNT) {
      btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
      return;
    }
    btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    const btDbvtVolume before = proxy->leaf->volume;
    bool moved = false;
    ++m_updates_call;
    if (Intersect(proxy->leaf->volume, aabb)) {
      // Moving: the leaf's new box reaches ahead the way the bounds went, as far as they went in
      // kLeadSteps steps (never more than twice their size), so a body moving steadily moves its
      // leaf every few steps; one at rest (or a car on its wheels, up and down) keeps a leaf
      // just round it, off the road below.
      if (!proxy->leaf->volume.Contain(aabb)) {
        const btVector3 most = (aabbMax - aabbMin) * 2;
        btVector3 lead = (aabbMin - proxy->m_aabbMin) * kLeadSteps;
        lead.setMax(-most);
        lead.setMin(most);
        aabb.Expand(btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin));
        aabb.SignedExpand(lead);
        m_sets[0].update(proxy->leaf, aabb);
        ++m_updates_done;
        moved = true;
      }
    } else {  // teleported
      m_sets[0].update(proxy->leaf, aabb);
      ++m_updates_done;
      moved = true;
    }
    Unlink(proxy, m_stageRoots[proxy->stage]);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    proxy->stage = m_stageCurrent;
    Link(proxy, m_stageRoots[m_stageCurrent]);
    if (moved) {
      m_needcleanup = true;
      Meet(m_sets[1].m_root, proxy->leaf, before);
      Meet(m_sets[0].m_root, proxy->leaf, before);
    }
  }

 private:
  // Every leaf of the tree under `root` whose box meets `leaf`'s, paired with it, in the order of
  // Bullet's node-against-node walk (the second child first); `before` is the leaf's box before
  // it moved.
  void Meet(const btDbvtNode* root, const btDbvtNode* leaf, const btDbvtVolume& before) {
    if (!root) return;
    // A walk holds at most one node more than the tree is deep, and never more than it has
    // leaves and one more.
    const size_t most = static_cast<size_t>(m_sets[0].m_leaves + m_sets[1].m_leaves) + 2;
    if (stack_.size() < most) stack_.resize(most);
    const btDbvtNode** stack = stack_.data();
    const btDbvtVolume box = leaf->volume;
    size_t depth = 0;
    stack[depth++] = root;
    do {
      const btDbvtNode* n = stack[--depth];
      if (n == leaf || !Intersect(n->volume, box)) continue;
      if (n->isinternal()) {
        // The tree's nodes lie scattered: both children are asked for now, as both are met.
        Prefetch(n->childs[0]);
        Prefetch(n->childs[1]);
        stack[depth++] = n->childs[0];
        stack[depth++] = n->childs[1];
      } else {
        // The pair cache holds every pair of leaves whose boxes meet (pairs go only once their
        // boxes part, and a collider given another layer is put in afresh), so a leaf the moved
        // one's old box met is paired already: only the others are looked up.
        if (!Intersect(n->volume, before))
          m_paircache->addOverlappingPair(static_cast<btBroadphaseProxy*>(n->data),
                                          static_cast<btBroadphaseProxy*>(leaf->data));
        ++m_newpairs;
      }
    } while (depth);
  }
  static void Link(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
  }
  static void Unlink(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0])
      item->links[0]->links[1] = item->links[1];
    else
      list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
  }
  std::vector<const btDbvtNode*> stack_;
};

// Two convex shapes whose bounds (grown by the contact threshold) are apart, with no contact
// kept from before, have nothing to find or forget: their narrow phase is skipped. The broad
// phase keeps pairs whose grown tree bounds meet, and most pairs of cars driving near one another
// are of this kind.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
  const btBroadphaseProxy* a = pair.m_pProxy0;
  const btBroadphaseProxy* b = pair.m_pProxy1;
  if (!TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) {
    auto* o0 = static_cast<const btCollisionObject*>(a->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(b->m_clientObject);
    if (o0->getCollisionShape()->isConvex() && o1->getCollisionShape()->isConvex()) {
      // Nor does a pair whose bounds have not met yet get its algorithm and manifold.
      if (!pair.m_algorithm) return;
      static btManifoldArray manifolds;  // kept, so a steady step allocates nothing
      manifolds.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds);
      bool kept = false;
      for (int i = 0; i < manifolds.size() && !kept; ++i) kept = manifolds[i]->getNumContacts() > 0;
      if (!kept) return;
    }
  }
  // Bullet's default near callback, written out here so that the step's busiest path has no
  // call of its own in between.
  auto* o0 = static_cast<const btCollisionObject*>(a->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(b->m_clientObject);
  if (!dispatcher.needsCollision(o0, o1)) return;
  btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1,
                              -1);
  btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1,
                              -1);
  if (!pair.m_algorithm)
    pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&w0, &w1);
  if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
    pair.m_algorithm->processCollision(&w0, &w1, info, &result);
  } else {
    btScalar toi = pair.m_algorithm->calculateTimeOfImpact(
        const_cast<btCollisionObject*>(o0), const_cast<btCollisionObject*>(o1), info, &result);
    if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
  }
}

}  // namespace

// ---- What the Bullet objects stand for

struct PhysicsWorld::Part {
  Collider* collider = nullptr;
  uint64_t serial = 0;
  Body* body = nullptr;     // the body it moves with, if any
  bool inCompound = false;  // a solid part of its body's shape (else it has its own object)
  bool trigger = false;
  std::unique_ptr<btCollisionShape> shape;
  // Mesh data Bullet reads in place.
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  // A trigger sphere on a body that touches nothing (a shot): it has no object in Bullet's world
  // and is swept through the broad phase each step instead (Cast).
  bool cast = false;
  int kind = 0;  // the collider's class (kBox...), known once rather than asked every step
  // A cast part switched off: kept for its next use, meeting nothing; nothing reads its
  // collider (which may be gone by then).
  bool parked = false;
  int layer = 0;  // its object's layer as of the last step, for the pair filters
  bool valid = false;
  bool warned = false;
  // What the shape was built from, to tell when it must be built again.
  Vec4 key{0.0f};
  Vec3 scale{1.0f};
  const void* data = nullptr;
  size_t dataSize = 0;
  Vec3 pos{0.0f};
  Quat rot = kIdentity;
  float radius = 0;  // a cast part's, in the world
  bool placed = false;
  // The collider's placement stamp and centre when last synced: while neither changed (a static
  // wall), the sync has nothing to redo.
  uint64_t stamp = 0;
  Vec3 center{0.0f};
  // A solid on its body's own object: the centre and scale its place in the body's shape was
  // worked out from, so an unchanged one is told by two comparisons.
  bool onBody = false;
  Vec3 bodyCenter{0.0f}, bodyScale{1.0f};
  bool switched = false;  // switched on again since the last membership pass
};

struct PhysicsWorld::Body {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  int reported = -1;  // its Bullet body's record for the contact reports
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  std::vector<Part*> solids;  // in the order of the compound's children
  // The parts that moved with it at the last membership pass, switched off ones included.
  std::vector<Part*> attached;
  std::vector<btTransform> childPoses;
  bool inWorld = false;
  bool parked = false;    // switched off (only bodies with no solid part are kept so)
  int layer = 0;          // its object's layer as of the last step, for the pair filters
  bool excluded = false;  // non-finite placement or velocity
  bool warned = false;
  bool shapeDirty = true;
  Vec3 lastPos{0.0f};
  Quat lastRot = kIdentity;
  // The rotation as its transform gave it when last placed or written back (lastRot is it
  // normalized): a body in Bullet's world whose transform still reads lastPos and this was not
  // moved by code.
  Quat lastRaw = kIdentity;
  // Out of Bullet's world, its Bullet body stands exactly at lastPos and lastRot (as the last
  // sync placed it or MoveFree moved it without turning), so an unmoved one needs no placing.
  bool freeAsLeft = false;
  // Settings as applied.
  float mass = -1, drag = -1, angularDrag = -1, sleep = -1;
  int kinematic = -1, gravity = -1;
  Vec3 appliedGravity{0.0f};
};

// Bullet asks this before testing a pair the broad phase found.
class PhysicsWorld::Dispatcher : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, PhysicsWorld* world)
      : btCollisionDispatcher(config), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return world_->ShouldMeet(a, b);
  }
  // Every pair the broad phase keeps goes to the near callback in the pair cache's order, as
  // Bullet's dispatch does, without its callback object and pair-cache walk in between.
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override {
    if (info.m_deterministicOverlappingPairs || dispatcher != this ||
        getNearCallback() != NearCallback) {
      btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
      return;
    }
    // With a thousand cars the pairs' proxies, objects and algorithms are far out of the cache:
    // those of the pairs a few places on are asked for ahead of time, the proxies first, then the
    // objects they name.
    btBroadphasePairArray& all = pairs->getOverlappingPairArray();
    const int n = all.size();
    for (int i = 0; i < n; ++i) {
      if (i + 8 < n) {
        __builtin_prefetch(all[i + 8].m_pProxy0);
        __builtin_prefetch(all[i + 8].m_pProxy1);
      }
      if (i + 4 < n) {
        __builtin_prefetch(all[i + 4].m_pProxy0->m_clientObject);
        __builtin_prefetch(all[i + 4].m_pProxy1->m_clientObject);
        __builtin_prefetch(all[i + 4].m_algorithm);
      }
      NearCallback(all[i], *this, info);
    }
  }

 private:
  PhysicsWorld* world_;
};

// The broad phase keeps no pairs of layers that ignore each other (shots among shots), so they
// cost nothing while they overlap.
class PhysicsWorld::PairFilter : public btOverlapFilterCallback {
 public:
  explicit PairFilter(PhysicsWorld* world) : world_(world) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
      return false;
    return !world_->LayersIgnored(
        world_->LayerOf(static_cast<const btCollisionObject*>(a->m_clientObject)),
        world_->LayerOf(static_cast<const btCollisionObject*>(b->m_clientObject)));
  }

 private:
  PhysicsWorld* world_;
};

int PhysicsWorld::LayerOf(const btCollisionObject* o) const {
  if (o->getUserIndex() == kIsBody) return static_cast<const Body*>(o->getUserPointer())->layer;
  return static_cast<const Part*>(o->getUserPointer())->layer;
}

PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(config_.get(), this)),
      broadphase_(std::make_unique<Broadphase>()),
      solver_(std::make_unique<ContactSolver>()),
      dynamics_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                config_.get())) {
  // Objects the game does not move keep their bounds; the moved ones are updated by hand.
  dynamics_->setForceUpdateAllAabbs(false);
  // Spheres against boxes in closed form rather than by the general convex test.
  sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_->m_swapped = true;
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE,
                                           sphereBox_.get());
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE,
                                           boxSphere_.get());
  // Boxes against boxes (cars against cars and walls) by our own test (box_box.h).
  boxBox_ = std::make_unique<BoxBoxCreateFunc>();
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, boxBox_.get());
  dispatcher_->setNearCallback(NearCallback);
  pairFilter_ = std::make_unique<PairFilter>(this);
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter_.get());
  dynamics_->setGravity(Bt(gravity_));
  // A body still for half a second sleeps.
  gDeactivationTime = 0.5f;
  // Every island goes to the solver on its own, so the solve suits its size.
  dynamics_->getSolverInfo().m_minimumSolverBatchSize = 1;
}

PhysicsWorld::~PhysicsWorld() {
  // The scene's objects may be gone already: only Bullet's own objects are touched here, and
  // the Bullet world goes first, while the objects it lists still exist.
  dynamics_.reset();
  parts_.clear();
  bodies_.clear();
}

PhysicsWorld& PhysicsWorld::Get() {
  auto& w = World::Get();
  if (auto* p = w.Service<PhysicsWorld>()) return *p;
  auto p = std::make_shared<PhysicsWorld>();
  PhysicsWorld* raw = p.get();
  w.SetService<PhysicsWorld>(p);
  w.AddFixedStepSystem([raw](float dt) { raw->Step(dt); });
  return *raw;
}

PhysicsWorld* PhysicsWorld::Find() {
  return World::Get().Service<PhysicsWorld>();
}

void PhysicsWorld::IgnoreLayers(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  if (ignore) {
    ignoredLayers_[a] |= 1u << b;
    ignoredLayers_[b] |= 1u << a;
  } else {
    if (LayersIgnored(a, b)) refilter_ = true;
    ignoredLayers_[a] &= ~(1u << b);
    ignoredLayers_[b] &= ~(1u << a);
  }
}

void PhysicsWorld::SetGravity(Vec3 g) {
  if (!Finite(g)) {
    Debug::LogError("Physics: gravity must be finite");
    return;
  }
  gravity_ = g;
  dynamics_->setGravity(Bt(g));
}

// ---- Registration: swap-remove lists, each member knows its slot.

void PhysicsWorld::Add(Collider* c) {
  if (c->slot_ >= 0) {
    Unpark(*parts_[c->slot_]);
    return;
  }
  c->slot_ = static_cast<int>(parts_.size());
  auto p = std::make_unique<Part>();
  p->collider = c;
  p->serial = ++nextSerial_;
  p->kind = dynamic_cast<BoxCollider*>(c)       ? kBox
            : dynamic_cast<SphereCollider*>(c)  ? kSphere
            : dynamic_cast<CapsuleCollider*>(c) ? kCapsule
            : dynamic_cast<MeshCollider*>(c)    ? kMesh
                                                : 0;
  parts_.push_back(std::move(p));
  membershipDirty_ = true;
}

void PhysicsWorld::Unpark(Part& p) {
  if (!p.parked) return;
  p.parked = false;
  p.serial = ++nextSerial_;  // a new use: nothing met before counts as met now
  p.placed = false;          // placed where it is now before the next step
  if (!p.switched) switchedParts_.push_back(&p);
  p.switched = true;
}

void PhysicsWorld::Park(Collider* c) {
  int s = c->slot_;
  if (s < 0) return;
  Part& p = *parts_[s];
  // Only a cast part is kept: it has nothing in Bullet's world that would have to be taken out.
  if (!p.cast) {
    Forget(c);
    return;
  }
  p.parked = true;
}

void PhysicsWorld::Forget(Collider* c) {
  int s = c->slot_;
  if (s < 0) return;
  Part& p = *parts_[s];
  if (p.switched) std::erase(switchedParts_, &p);
  RemovePartFromWorld(p);
  if (p.object) DropReported(*p.object);
  if (p.body && p.inCompound) {
    // Its shape is part of the body's: the body leaves Bullet until its shape is built again.
    Body& b = *p.body;
    RemoveBodyFromWorld(b);
    b.body->setCollisionShape(&b.empty);
    std::erase(b.solids, &p);
    b.shapeDirty = true;
  }
  parts_[s] = std::move(parts_.back());
  parts_[s]->collider->slot_ = s;
  parts_.pop_back();
  c->slot_ = -1;
  membershipDirty_ = true;
}

void PhysicsWorld::Add(Rigidbody* rb) {
  if (rb->slot_ >= 0) {
    Body& b = *bodies_[rb->slot_];
    if (!b.parked) return;
    b.parked = false;
    b.body->setLinearVelocity(Bt(rb->velocity_));
    b.body->setAngularVelocity(Bt(rb->angularVelocity_));
    b.body->clearForces();
    if (rb->sleeping_)
      b.body->setActivationState(ISLAND_SLEEPING);
    else if (b.body->getActivationState() != DISABLE_DEACTIVATION)
      b.body->forceActivationState(ACTIVE_TAG);
    b.body->setDeactivationTime(0);
    rb->bt_ = b.body.get();
    switchedBodies_.push_back(&b);
    return;
  }
  rb->slot_ = static_cast<int>(bodies_.size());
  auto b = std::make_unique<Body>();
  b->rb = rb;
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b->empty);
  b->body = std::make_unique<btRigidBody>(info);
  b->body->setUserPointer(b.get());
  b->body->setUserIndex(kIsBody);
  b->reported = TakeReported(*b->body);
  b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b->body->setLinearVelocity(Bt(rb->velocity_));
  b->body->setAngularVelocity(Bt(rb->angularVelocity_));
  if (rb->sleeping_) b->body->setActivationState(ISLAND_SLEEPING);
  rb->bt_ = b->body.get();
  bodies_.push_back(std::move(b));
  membershipDirty_ = true;
}

void PhysicsWorld::Park(Rigidbody* rb) {
  int s = rb->slot_;
  if (s < 0) return;
  Body& b = *bodies_[s];
  if (!b.solids.empty() || b.inWorld) {
    Forget(rb);  // a body with a shape leaves Bullet's world as before
    return;
  }
  if (b.parked) return;
  rb->velocity_ = Glm(b.body->getLinearVelocity());
  rb->angularVelocity_ = Glm(b.body->getAngularVelocity());
  rb->sleeping_ = b.body->getActivationState() == ISLAND_SLEEPING;
  rb->bt_ = nullptr;
  b.parked = true;
  switchedBodies_.push_back(&b);
}

void PhysicsWorld::Forget(Rigidbody* rb) {
  int s = rb->slot_;
  if (s < 0) {
    // A switched-off body going: colliders below it may now move with one further up.
    membershipDirty_ = true;
    return;
  }
  Body& b = *bodies_[s];
  std::erase(switchedBodies_, &b);
  if (!b.parked) {
    rb->velocity_ = Glm(b.body->getLinearVelocity());
    rb->angularVelocity_ = Glm(b.body->getAngularVelocity());
    rb->sleeping_ = b.body->getActivationState() == ISLAND_SLEEPING;
  }
  RemoveBodyFromWorld(b);
  DropReported(*b.body);
  for (Part* p : b.solids) p->inCompound = false;
  for (auto& p : parts_)
    if (p->body == &b) {
      RemovePartFromWorld(*p);
      p->body = nullptr;
      p->inCompound = false;
      p->cast = false;
    }
  rb->bt_ = nullptr;
  bodies_[s] = std::move(bodies_.back());
  bodies_[s]->rb->slot_ = s;
  bodies_.pop_back();
  rb->slot_ = -1;
  membershipDirty_ = true;
}

void PhysicsWorld::Add(WalkableArea* a) {
  if (std::find(areas_.begin(), areas_.end(), a) == areas_.end()) areas_.push_back(a);
  navDirty_ = true;
}

void PhysicsWorld::Remove(WalkableArea* a) {
  std::erase(areas_, a);
  navDirty_ = true;
}

void PhysicsWorld::AddBodyToWorld(Body& b) {
  // A body with no solid part touches nothing; it moves in MoveFree, outside Bullet's world.
  if (b.inWorld || b.solids.empty()) return;
  dynamics_->addRigidBody(b.body.get(), kMovingGroup, kMovingGroup | kFixedGroup);
  b.inWorld = true;
  ++worldObjects_;
}

void PhysicsWorld::RemoveBodyFromWorld(Body& b) {
  if (!b.inWorld) return;
  dynamics_->removeRigidBody(b.body.get());
  b.inWorld = false;
  ++worldObjects_;
}

void PhysicsWorld::AddPartToWorld(Part& p) {
  if (p.inWorld || !p.object) return;
  bool fixed = p.body == nullptr;
  dynamics_->addCollisionObject(p.object.get(), fixed ? kFixedGroup : kMovingGroup,
                                fixed ? kMovingGroup : (kMovingGroup | kFixedGroup));
  p.object->setActivationState(ISLAND_SLEEPING);  // never simulated; bounds kept by hand
  p.inWorld = true;
  ++worldObjects_;
}

void PhysicsWorld::RemovePartFromWorld(Part& p) {
  if (!p.inWorld) return;
  dynamics_->removeCollisionObject(p.object.get());
  p.inWorld = false;
  ++worldObjects_;
}

// ---- Pair filter

bool PhysicsWorld::ShouldMeet(const btCollisionObject* a, const btCollisionObject* b) const {
  // A part's own object never simulates; whether it is awake is its body's.
  auto info = [](const btCollisionObject* o, const Body*& body, int& layer, bool& solidStill) {
    // Read from what the last sync cached: no trip to the scene's objects for every pair.
    if (o->getUserIndex() == kIsBody) {
      auto* bd = static_cast<const Body*>(o->getUserPointer());
      body = bd;
      layer = bd->layer;
      solidStill = bd->kinematic == 1;
    } else {
      auto* p = static_cast<const Part*>(o->getUserPointer());
      body = p->body;
      layer = p->layer;
      solidStill = !p->trigger && (!p->body || p->body->kinematic == 1);
    }
    return body && body->body->isActive();
  };
  const Body *ba = nullptr, *bb = nullptr;
  int la = 0, lb = 0;
  bool sa = false, sb = false;
  bool awakeA = info(a, ba, la, sa);
  bool awakeB = info(b, bb, lb, sb);
  if (!ba && !bb) return false;  // two static colliders never meet
  if (ba == bb) return false;    // parts of one body
  if (LayersIgnored(la, lb)) return false;
  if (sa && sb) return false;  // nothing moves the other
  return awakeA || awakeB;
}

// ---- Bringing Bullet up to date

bool PhysicsWorld::MembershipHolds() {
  if (membershipDirty_ || epoch_ != ParentingEpoch()) return false;
  // A body switched on or off changes what moves with it, unless all that did is switched off
  // (or switched on again now, and looked at below).
  for (const Body* b : switchedBodies_)
    for (const Part* q : b->attached)
      if (!q->parked && !q->switched) return false;
  for (const Part* p : switchedParts_) {
    if (p->parked) continue;
    Rigidbody* rb = p->collider->attachedRigidbody();
    Body* body = rb && rb->slot_ >= 0 ? bodies_[rb->slot_].get() : nullptr;
    if (body && body->parked) return false;
    const bool trigger = p->collider->isTrigger;
    if (body != p->body || (body && !trigger) != p->inCompound || trigger != p->trigger)
      return false;
    if ((p->trigger && p->kind == kSphere && p->body && p->body->solids.empty()) != p->cast)
      return false;
  }
  return true;
}

void PhysicsWorld::SyncMembership() {
  membershipDirty_ = false;
  epoch_ = ParentingEpoch();
  for (auto& b : bodies_) b->attached.clear();
  for (auto& up : parts_) {
    Part& p = *up;
    if (p.parked) {
      if (p.body) p.body->attached.push_back(&p);
      continue;
    }
    Rigidbody* rb = p.collider->attachedRigidbody();
    Body* body = rb && rb->slot_ >= 0 ? bodies_[rb->slot_].get() : nullptr;
    if (body) body->attached.push_back(&p);
    if (body && body->parked) body = nullptr;
    bool trigger = p.collider->isTrigger;
    bool inCompound = body && !trigger;
    if (body == p.body && inCompound == p.inCompound && trigger == p.trigger) continue;
    RemovePartFromWorld(p);
    if (p.body && p.inCompound) {
      RemoveBodyFromWorld(*p.body);
      p.body->body->setCollisionShape(&p.body->empty);
      std::erase(p.body->solids, &p);
      p.body->shapeDirty = true;
    }
    if (trigger != p.trigger) p.shape.reset();  // built again below
    p.body = body;
    p.inCompound = inCompound;
    p.trigger = trigger;
    p.placed = false;
    if (inCompound) {
      body->solids.push_back(&p);
      body->shapeDirty = true;
    }
  }
  for (auto& up : parts_) {
    Part& p = *up;
    if (p.parked) continue;
    bool cast = p.trigger && p.kind == kSphere && p.body && p.body->solids.empty();
    if (cast == p.cast) continue;
    p.cast = cast;
    RemovePartFromWorld(p);
    p.placed = false;
  }
  solidParts_.clear();
  looseParts_.clear();
  castParts_.clear();
  for (auto& up : parts_) {
    Part* p = up.get();
    (p->inCompound ? solidParts_ : looseParts_).push_back(p);
    if (p->cast) castParts_.push_back(p);
  }
}

namespace {

// The shape's size as a key: what it is built from besides the object's scale.
Vec4 ShapeKey(const Collider& c, int kind) {
  if (kind == kBox) return Vec4(static_cast<const BoxCollider&>(c).size, 1);
  if (kind == kSphere) return Vec4(static_cast<const SphereCollider&>(c).radius, 0, 0, 2);
  if (kind == kCapsule) {
    auto& cap = static_cast<const CapsuleCollider&>(c);
    return Vec4(cap.radius, cap.height, static_cast<float>(cap.direction), 3);
  }
  return Vec4(0, 0, 0, 4);
}

}  // namespace

// A cast sphere centred on an object with no parent (every shot): where its sweep starts is the
// object's position, read from its local values without building the world matrix, which
// nothing else of the step reads. False for anything the full sync below must see to.
bool PhysicsWorld::SyncCast(Part& p) {
  const Collider& c = *p.collider;
  const Transform& t = c.transform();
  if (!p.shape || !p.valid || t.parent() || c.center != Vec3(0.0f)) return false;
  if (ShapeKey(c, kSphere) != p.key || Abs(t.localScale.value()) != p.scale) return false;
  const Vec3 pos = t.localPosition;
  const Quat rot = t.localRotation;
  if (!Finite(pos) || !Finite(rot)) return false;  // the full sync tells
  p.layer = c.gameObject().layer;
  p.pos = pos;
  p.rot = rot;  // a sphere's turn is never read
  p.radius = static_cast<const btSphereShape*>(p.shape.get())->getRadius();
  p.placed = true;
  return true;
}

// Where a cast part is at the end of the step, for its sweep: as in SyncCast, straight from the
// local values when it is centred on an object with no parent.
Vec3 PhysicsWorld::CastEnd(const Part& p) const {
  const Collider& c = *p.collider;
  const Transform& t = c.transform();
  if (!t.parent() && c.center == Vec3(0.0f)) return t.localPosition;
  return t.TransformPoint(c.center);
}

// Builds the part's Bullet shape when its size or scale changed. False when the collider has
// no sound shape (the error is logged once).
void PhysicsWorld::SyncPart(Part& p) {
  if (p.cast && p.kind == kSphere && SyncCast(p)) return;
  Collider& c = *p.collider;
  if (p.inCompound && p.kind == kBox && p.shape && !p.data && p.dataSize == 0) {
    // A box of a body's shape (every car's): what the check below comes to for it, read directly.
    p.layer = c.gameObject().layer;
    if (Vec4(static_cast<const BoxCollider&>(c).size, 1) == p.key &&
        Abs(c.transform().lossyScale()) == p.scale)
      return;
  }
  const bool relayered = p.inWorld && p.layer != c.gameObject().layer;
  p.layer = c.gameObject().layer;
  if (p.object) NoteReported(*p.object, &c, p.serial);
  if (relayered) dynamics_->refreshBroadphaseProxy(p.object.get());
  Vec4 key = ShapeKey(c, p.kind);
  const auto* mesh = p.kind == kMesh ? static_cast<const MeshCollider*>(&c) : nullptr;
  const void* data = mesh ? static_cast<const void*>(mesh->vertices.data()) : nullptr;
  size_t dataSize = mesh ? mesh->vertices.size() * 7919 + mesh->triangles.size() : 0;
  // A solid of a body is built from its size and world scale alone (where it sits is the body's
  // business): a body that only moved, as every driving car does each step, leaves it standing
  // without its placement being worked out.
  if (p.inCompound && p.shape && key == p.key && data == p.data && dataSize == p.dataSize &&
      Abs(c.transform().lossyScale()) == p.scale)
    return;
  const uint64_t stamp = c.transform().placementStamp();
  if (stamp == p.stamp && c.center == p.center && key == p.key && data == p.data &&
      dataSize == p.dataSize) {
    // Nothing it is built or placed from has changed since the last sync: what that sync left
    // stands, as long as nothing else took the part apart since (which clears `placed` or the
    // shape).
    if (!p.shape) {
      if (!p.valid && p.warned) return;  // still unsound, already told
    } else if (p.inCompound) {
      return;
    } else if (p.placed && (p.cast || p.object)) {
      if (!p.cast) AddPartToWorld(p);
      return;
    }
  }
  const Transform::WorldPose pose = c.transform().worldPose();
  p.stamp = stamp;
  p.center = c.center;
  Vec3 scale = Abs(pose.scale);
  bool same =
      p.shape && key == p.key && scale == p.scale && data == p.data && dataSize == p.dataSize;
  if (!same && !(p.valid == false && p.warned && key == p.key && scale == p.scale &&
                 data == p.data && dataSize == p.dataSize)) {
    p.key = key;
    p.scale = scale;
    p.data = data;
    p.dataSize = dataSize;
    RemovePartFromWorld(p);
    if (p.object) DropReported(*p.object);
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    std::string problem;
    if (!Finite(scale) || !std::isfinite(key.x) || !std::isfinite(key.y) || !std::isfinite(key.z)) {
      problem = "a size that is not a number";
    } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
      Vec3 half = box->size * scale * 0.5f;
      if (half.x > 0 && half.y > 0 && half.z > 0)
        p.shape = std::make_unique<btBoxShape>(Bt(half));
      else
        problem = "a box of no size";
    } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
      float r = s->worldRadius();
      if (r > 0)
        p.shape = std::make_unique<btSphereShape>(r);
      else
        problem = "a sphere of no size";
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
      Vec3 a, b;
      float r;
      cap->Segment(a, b, r);
      float h = glm::length(b - a);
      int axis = std::clamp(cap->direction, 0, 2);
      if (r > 0 && cap->height >= 0) {
        if (axis == 0)
          p.shape = std::make_unique<btCapsuleShapeX>(r, h);
        else if (axis == 1)
          p.shape = std::make_unique<btCapsuleShape>(r, h);
        else
          p.shape = std::make_unique<btCapsuleShapeZ>(r, h);
      } else {
        problem = "a capsule of no size";
      }
    } else if (mesh) {
      p.meshVertices.clear();
      for (Vec3 v : mesh->vertices) {
        Vec3 w = v * scale;
        p.meshVertices.insert(p.meshVertices.end(), {w.x, w.y, w.z});
      }
      p.meshIndices.clear();
      int dropped = 0;
      const int n = static_cast<int>(mesh->vertices.size());
      for (size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
        int t[3] = {mesh->triangles[i], mesh->triangles[i + 1], mesh->triangles[i + 2]};
        bool ok = t[0] >= 0 && t[1] >= 0 && t[2] >= 0 && t[0] < n && t[1] < n && t[2] < n;
        if (ok) {
          Vec3 a = mesh->vertices[t[0]] * scale, b = mesh->vertices[t[1]] * scale,
               d = mesh->vertices[t[2]] * scale;
          float area = glm::length(glm::cross(b - a, d - a));
          ok = Finite(a) && Finite(b) && Finite(d) && area > 1e-8f;
        }
        if (ok)
          p.meshIndices.insert(p.meshIndices.end(), t, t + 3);
        else
          ++dropped;
      }
      if (dropped > 0 && !p.meshIndices.empty())
        Debug::LogError("Physics: mesh collider on " + NameOf(c) + " has " +
                        std::to_string(dropped) + " degenerate triangles; they are left out");
      if (p.meshIndices.empty()) {
        problem = "a mesh with no triangles";
      } else if (p.body && !p.trigger) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (size_t i = 0; i < p.meshIndices.size(); ++i) {
          int v = p.meshIndices[i];
          hull->addPoint(btVector3(p.meshVertices[v * 3], p.meshVertices[v * 3 + 1],
                                   p.meshVertices[v * 3 + 2]),
                         false);
        }
        hull->recalcLocalAabb();
        p.shape = std::move(hull);
      } else {
        p.mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(p.meshIndices.size() / 3), p.meshIndices.data(), 3 * sizeof(int),
            static_cast<int>(p.meshVertices.size() / 3), p.meshVertices.data(),
            3 * sizeof(btScalar));
        p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
      }
    } else {
      problem = "a shape the physics does not know";
    }
    p.valid = p.shape != nullptr;
    if (!p.valid) {
      if (!p.warned)
        Debug::LogError("Physics: collider on " + NameOf(c) + " has " + problem +
                        "; it is left out of the simulation");
      p.warned = true;
    } else {
      p.warned = false;
    }
    if (p.body && p.inCompound) {
      RemoveBodyFromWorld(*p.body);
      p.body->body->setCollisionShape(&p.body->empty);
      p.body->shapeDirty = true;
    }
    p.placed = false;
  }
  if (!p.valid || p.inCompound) return;

  Vec3 pos = Vec3(*pose.matrix * Vec4(c.center, 1.0f));
  Quat rot = glm::normalize(pose.rotation);
  if (!Finite(pos) || !Finite(rot)) {
    if (!p.warned)
      Debug::LogError("Physics: collider on " + NameOf(c) +
                      " has a placement that is not a number; it is left out of the simulation");
    p.warned = true;
    RemovePartFromWorld(p);
    p.placed = false;
    return;
  }
  if (p.cast) {
    // Where its sweep starts in the coming step.
    p.pos = pos;
    p.rot = rot;
    p.radius = static_cast<const btSphereShape*>(p.shape.get())->getRadius();
    p.placed = true;
    return;
  }

  // A collider with its own Bullet object: a static solid or a trigger.
  if (!p.object) {
    p.object = std::make_unique<btCollisionObject>();
    p.object->setCollisionShape(p.shape.get());
    p.object->setUserPointer(&p);
    p.object->setUserIndex(kIsPart);
    TakeReported(*p.object);
    NoteReported(*p.object, &c, p.serial);
    int flags =
        p.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    p.object->setCollisionFlags(flags);
    p.placed = false;
  }
  if (!p.placed || pos != p.pos || rot != p.rot) {
    p.pos = pos;
    p.rot = rot;
    p.placed = true;
    p.object->setWorldTransform(Pose(pos, rot));
    if (p.inWorld) dynamics_->updateSingleAabb(p.object.get());
  }
  AddPartToWorld(p);
}

namespace {

// Where a part sits relative to its body's object, from the local placements between them, so
// an unchanged hierarchy gives exactly the same answer every step.
btTransform RelativePose(const Collider& c, const Transform& bodyT) {
  const Transform* t = &c.transform();
  if (t == &bodyT) return Pose(c.center * Abs(t->lossyScale()), kIdentity);
  Quat rot = kIdentity;
  Vec3 p = c.center;
  while (t && t != &bodyT) {
    p = t->localPosition + t->localRotation * (t->localScale * p);
    rot = t->localRotation * rot;
    t = t->parent();
  }
  // The body's own scale applies to the offsets inside it.
  p *= Abs(bodyT.lossyScale());
  return Pose(p, glm::normalize(rot));
}

}  // namespace

void PhysicsWorld::RebuildShape(Body& b) {
  b.shapeDirty = false;
  RemoveBodyFromWorld(b);
  b.compound.reset();
  std::vector<Part*> sound;
  for (Part* p : b.solids)
    if (p->valid) sound.push_back(p);
  b.solids = sound;
  b.childPoses.clear();
  const Transform& bt = b.rb->transform();
  for (Part* p : b.solids) {
    b.childPoses.push_back(RelativePose(*p->collider, bt));
    p->onBody = &p->collider->transform() == &bt;
    p->bodyCenter = p->collider->center;
    p->bodyScale = bt.lossyScale();
  }
  if (b.solids.empty()) {
    b.body->setCollisionShape(&b.empty);
  } else if (b.solids.size() == 1 && b.childPoses[0] == btTransform::getIdentity()) {
    b.body->setCollisionShape(b.solids[0]->shape.get());
  } else {
    b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i)
      b.compound->addChildShape(b.childPoses[i], b.solids[i]->shape.get());
    b.body->setCollisionShape(b.compound.get());
  }
  b.mass = -1;  // inertia follows the new shape
}

// True when the body's settings are all as last applied, told by comparing them one by one
// where they are read: every body is looked at each step, and its settings hardly ever change.
// (The first application is forced by `kinematic`, -1 until then; a mass as applied is sound.)
[[gnu::always_inline]] inline bool PhysicsWorld::SettingsHold(const Body& b,
                                                              const Rigidbody& rb) const {
  const int gravity = rb.useGravity ? 1 : 0;
  return (rb.isKinematic ? 1 : 0) == b.kinematic && rb.mass == b.mass && rb.drag == b.drag &&
         rb.angularDrag == b.angularDrag && rb.sleepThreshold == b.sleep && gravity == b.gravity &&
         (!gravity || b.appliedGravity == gravity_);
}

void PhysicsWorld::ApplySettings(Rigidbody& rb) {
  if (rb.slot_ < 0) return;
  Body& b = *bodies_[rb.slot_];
  if (b.parked) return;
  btRigidBody& body = *b.body;
  int kinematic = rb.isKinematic ? 1 : 0;
  float mass = rb.mass > 0 && std::isfinite(rb.mass) ? rb.mass : 1.0f;
  if (kinematic != b.kinematic || mass != b.mass) {
    bool was = b.inWorld;
    RemoveBodyFromWorld(b);
    b.kinematic = kinematic;
    b.mass = mass;
    if (kinematic) {
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body.setMassProps(0, btVector3(0, 0, 0));
      body.setActivationState(DISABLE_DEACTIVATION);
    } else {
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      btVector3 inertia(0, 0, 0);
      if (b.solids.empty())
        btSphereShape(0.5f).calculateLocalInertia(mass, inertia);
      else
        body.getCollisionShape()->calculateLocalInertia(mass, inertia);
      body.setMassProps(mass, inertia);
      if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    if (was) AddBodyToWorld(b);
  }
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    body.setDamping(Damping(rb.drag), Damping(rb.angularDrag));
  }
  if (rb.sleepThreshold != b.sleep) {
    b.sleep = rb.sleepThreshold;
    body.setSleepingThresholds(std::max(0.0f, rb.sleepThreshold),
                               std::max(0.0f, rb.sleepThreshold));
  }
  int gravity = rb.useGravity ? 1 : 0;
  if (gravity != b.gravity || (gravity && b.appliedGravity != gravity_)) {
    b.gravity = gravity;
    b.appliedGravity = gravity_;
    body.setGravity(gravity ? Bt(gravity_) : btVector3(0, 0, 0));
  }
}

// A body with no solid part (a shot) on an object with no parent, where the last step left it:
// only its settings are looked at; what the full sync below would do besides is placing its
// Bullet body again where it already stands. False for anything else.
bool PhysicsWorld::SyncFree(Body& b) {
  if (!b.freeAsLeft || b.inWorld || b.shapeDirty || b.excluded || !b.solids.empty()) return false;
  Rigidbody& rb = *b.rb;
  const Transform& t = rb.transform();
  if (t.parent() || !(t.localPosition.value() == b.lastPos)) return false;
  if (!(glm::normalize(t.localRotation.value()) == b.lastRot)) return false;
  const btRigidBody& body = *b.body;
  if (!BothFinite(body.getLinearVelocity(), body.getAngularVelocity())) return false;
  b.layer = rb.gameObject().layer;
  if (!SettingsHold(b, rb)) ApplySettings(rb);
  return true;
}

void PhysicsWorld::SyncBody(Body& b) {
  if (b.freeAsLeft && SyncFree(b)) return;
  Rigidbody& rb = *b.rb;
  // A new layer may meet what the old one ignored: the broad phase finds its pairs afresh.
  const bool relayered = b.inWorld && b.layer != rb.gameObject().layer;
  b.layer = rb.gameObject().layer;
  if (relayered) dynamics_->refreshBroadphaseProxy(b.body.get());
  if (b.shapeDirty) {
    RebuildShape(b);
  } else {
    // A part moved inside the body (a child object or a centre offset changed). One on the
    // body's own object sits where its centre and the body's scale put it: while neither
    // changed, it is where it was.
    const Transform& bt = rb.transform();
    for (size_t i = 0; i < b.solids.size(); ++i) {
      const Part& p = *b.solids[i];
      if (p.onBody && p.collider->center == p.bodyCenter && bt.lossyScale() == p.bodyScale)
        continue;
      if (!(RelativePose(*p.collider, bt) == b.childPoses[i])) {
        RebuildShape(b);
        break;
      }
    }
  }
  {
    Reported& r = reported_[b.reported];
    const Part* first = b.solids.empty() ? nullptr : b.solids[0];
    r.collider = first && !b.compound ? first->collider : nullptr;
    r.serial = first ? first->serial : 0;
    r.trigger = first && first->collider->isTrigger;
    r.compound = b.compound != nullptr;
  }
  if (!SettingsHold(b, rb)) ApplySettings(rb);
  btRigidBody& body = *b.body;
  Transform& t = rb.transform();
  Vec3 pos = t.position();
  const Quat raw = t.rotation();
  const bool moving = BothFinite(body.getLinearVelocity(), body.getAngularVelocity());
  // Where the last step left it (or the last sync put it), and not moved by code since: Bullet's
  // placement stands. Both were found sound when they were kept.
  if (moving && b.inWorld && !b.excluded && pos == b.lastPos && raw == b.lastRaw) return;
  Quat rot = glm::normalize(raw);
  bool sound = Finite(pos) && Finite(rot) && moving;
  if (!sound) {
    if (!b.warned)
      Debug::LogError("Physics: body " + NameOf(rb) +
                      " has a position or velocity that is not a number; it is left out of the "
                      "simulation");
    b.warned = true;
    b.excluded = true;
    RemoveBodyFromWorld(b);
    return;
  }
  if (b.excluded) {
    b.excluded = false;
    b.warned = false;
    b.lastPos = pos + Vec3(1.0f);  // placed again below
  }
  if (pos != b.lastPos || rot != b.lastRot || !b.inWorld) {
    btTransform pose = Pose(pos, rot);
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    b.lastPos = pos;
    b.lastRot = rot;
    b.freeAsLeft = true;
    if (b.inWorld) {
      dynamics_->updateSingleAabb(&body);
      body.activate();
    }
  }
  b.lastRaw = raw;
  AddBodyToWorld(b);
  if (b.inWorld) b.freeAsLeft = false;  // Bullet moves it from here
}

// Asks for what the pass over the bodies reads of the ones some entries after `i`: the Bullet
// body (with the velocities when `velocities`) and the component, then the transform. (The
// records themselves were made one after another and come in order.)
inline void PhysicsWorld::PrefetchBodies(size_t i, bool velocities) const {
  const size_t n = bodies_.size();
  if (i + 8 < n) {
    const Body& b = *bodies_[i + 8];
    PrefetchBullet(b.body.get());
    if (velocities) Prefetch(&b.body->getLinearVelocity());
    Prefetch(b.rb);
  }
  if (i + 4 < n) Prefetch(&bodies_[i + 4]->rb->owner_->transform());
}

void PhysicsWorld::Sync() {
  // Which body a collider moves with changes only when it, a body, or a parent changes: each
  // body and collider coming or going marks membership dirty itself, and one switched is looked
  // at alone when nothing else changed (a pooled shot launched or retired).
  if (!switchedParts_.empty() || !switchedBodies_.empty()) {
    if (!MembershipHolds()) membershipDirty_ = true;
    for (Part* p : switchedParts_) p->switched = false;
    switchedParts_.clear();
    switchedBodies_.clear();
  }
  if (membershipDirty_ || epoch_ != ParentingEpoch()) SyncMembership();
  if (refilter_) {
    refilter_ = false;
    btCollisionObjectArray& all = dynamics_->getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) dynamics_->refreshBroadphaseProxy(all[i]);
    ++worldObjects_;  // new proxies
  }
  // Shapes the bodies are built from come first.
  for (size_t i = 0, n = solidParts_.size(); i < n; ++i) {
    if (i + 8 < n) Prefetch(solidParts_[i + 8]);
    if (i + 4 < n) Prefetch(solidParts_[i + 4]->collider);
    SyncPart(*solidParts_[i]);
  }
  for (size_t i = 0, n = bodies_.size(); i < n; ++i) {
    PrefetchBodies(i, true);
    Body& b = *bodies_[i];
    if (!b.parked) SyncBody(b);
  }
  // Triggers follow their bodies' placement.
  for (size_t i = 0, n = looseParts_.size(); i < n; ++i) {
    if (i + 8 < n) Prefetch(looseParts_[i + 8]);
    Part& p = *looseParts_[i];
    if (!p.parked) SyncPart(p);
  }
}

// The integration Bullet would do for a body that meets nothing: forces, gravity, drag,
// velocity and spin, and sleep once still.
void PhysicsWorld::MoveFree(Body& b, float dt) {
  btRigidBody& body = *b.body;
  if (b.parked || b.kinematic || b.excluded || !body.isActive()) return;
  btVector3 v = body.getLinearVelocity() +
                (body.getGravity() + body.getTotalForce() * body.getInvMass()) * dt;
  btVector3 w =
      body.getAngularVelocity() + body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt;
  body.clearForces();
  // A shot has no drag and no spin: no powers to take, and its turn stays as it was placed.
  if (body.getLinearDamping() != 0) v *= btPow(btScalar(1) - body.getLinearDamping(), dt);
  if (!w.isZero()) w *= btPow(btScalar(1) - body.getAngularDamping(), dt);
  const bool turns = !w.isZero();
  body.setLinearVelocity(v);
  body.setAngularVelocity(w);
  btTransform next = body.getWorldTransform();
  if (!turns)
    next.setOrigin(next.getOrigin() + v * dt);
  else
    btTransformUtil::integrateTransform(body.getWorldTransform(), v, w, dt, next);
  body.setWorldTransform(next);
  b.freeAsLeft = false;
  body.updateDeactivation(dt);
  if (body.wantsSleeping()) {
    body.setActivationState(ISLAND_SLEEPING);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  }
  Transform& t = b.rb->transform();
  Vec3 pos = Glm(next.getOrigin());
  if (!turns) {
    if (!Finite(pos)) return;  // the next step leaves it out
    t.SetPosition(pos);
    b.lastPos = t.position();
    b.freeAsLeft = b.lastPos == pos;
    return;
  }
  Quat rot = Glm(next.getRotation());
  if (!Finite(pos) || !Finite(rot)) return;  // the next step leaves it out
  t.SetPosition(pos);
  t.SetRotation(rot);
  b.lastPos = t.position();
  b.lastRot = glm::normalize(t.rotation());
}

void PhysicsWorld::WriteBack() {
  const size_t n = bodies_.size();
  for (size_t i = 0; i < n; ++i) {
    PrefetchBodies(i, false);
    Body& b = *bodies_[i];
    if (!b.inWorld || b.kinematic || !b.body->isActive()) continue;
    const btTransform& pose = b.body->getWorldTransform();
    Vec3 pos = Glm(pose.getOrigin());
    Quat rot = Glm(pose.getRotation());
    if (!PoseFinite(pos, rot)) continue;  // the next step leaves it out
    Transform& t = b.rb->transform();
    if (!t.parent()) {  // what the calls below come to for an object with no parent
      t.localPosition = pos;
      t.localRotation = rot;
      b.lastPos = pos;
      b.lastRaw = rot;
    } else {
      t.SetPosition(pos);
      t.SetRotation(rot);
      b.lastPos = t.position();
      b.lastRaw = t.rotation();
    }
    b.lastRot = glm::normalize(b.lastRaw);
  }
}

// ---- Step

void PhysicsWorld::Step(float dt) {
  Sync();
  dynamics_->stepSimulation(dt, 0, dt);
  for (size_t i = 0, n = bodies_.size(); i < n; ++i) {
    if (i + 8 < n) Prefetch(bodies_[i + 8].get());
    if (!bodies_[i]->inWorld) MoveFree(*bodies_[i], dt);
  }
  // Before the placements are written back: the others are where Bullet met them this step.
  Cast();
  pairTests = broadphase_->getOverlappingPairCache()->getNumOverlappingPairs() + castTests_;
  WriteBack();
  CollectReports();
  Deliver(reports_);
}

// ---- Casts

[[gnu::always_inline]] inline bool PhysicsWorld::Casting(const Part& p) const {
  return p.cast && !p.parked && p.placed && p.valid && p.body && !p.body->parked &&
         !p.body->excluded;
}

// Every object of Bullet's world with broad-phase bounds, gathered again whenever one comes or
// goes.
void PhysicsWorld::TakeCastTargets() {
  if (castTargetsOf_ == worldObjects_) return;
  castTargetsOf_ = worldObjects_;
  castTargets_.clear();
  castProxies_.clear();
  const btCollisionObjectArray& all = dynamics_->getCollisionObjectArray();
  for (int i = 0; i < all.size(); ++i)
    if (const btBroadphaseProxy* proxy = all[i]->getBroadphaseHandle()) {
      castTargets_.push_back(all[i]);
      castProxies_.push_back(proxy);
    }
}

namespace {

// Cells of the cast grid: about a car's length across.
constexpr float kCastCell = 4.0f;
// Objects longer than this along x or z (the ground) are not put in the grid but met by every
// sweep; sweeps covering more cells than kCastQueryCells look at every object.
constexpr float kCastBig = 4 * kCastCell;
constexpr int64_t kCastQueryCells = 64;
// The cell a coordinate falls in along one side, as far as a million cells out either way.
int32_t CastCellOf(float v) {
  const float f = std::clamp(v * (1.0f / kCastCell), -1e6f, 1e6f);
  const auto i = static_cast<int32_t>(f);
  return f < static_cast<float>(i) ? i - 1 : i;
}
// The slot of a cell in the grid's table of `mask` + 1 slots.
size_t CastSlot(int32_t x, int32_t z, size_t mask) {
  return (static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u) & mask;
}

}  // namespace

// The objects a sweep may meet are found through a grid along x and z: each object is put in the
// cell of its bounds' low corner (in a table by cell, so the grid has no edges), and a sweep looks
// in the cells from its own low corner less the longest object's length to its high corner.
void PhysicsWorld::GridCastTargets() {
  TakeCastTargets();
  const size_t n = castTargets_.size();
  castBoxes_.resize(n);
  castCells_.resize(n);
  castBig_.clear();
  castReach_ = 0;
  size_t inGrid = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) Prefetch(&castProxies_[i + 8]->m_aabbMin);
    const btBroadphaseProxy* proxy = castProxies_[i];
    CastBox& box = castBoxes_[i];
    box.lo = Glm(proxy->m_aabbMin);
    box.hi = Glm(proxy->m_aabbMax);
    const float ex = box.hi.x - box.lo.x, ez = box.hi.z - box.lo.z;
    if (!(ex <= kCastBig && ez <= kCastBig)) {  // also bounds that are not numbers
      castBig_.push_back(static_cast<uint32_t>(i));
      castCells_[i] = {0, 0, false};
      continue;
    }
    castReach_ = std::max({castReach_, ex, ez});
    castCells_[i] = {CastCellOf(box.lo.x), CastCellOf(box.lo.z), true};
    ++inGrid;
  }
  size_t slots = 64;
  while (slots < inGrid * 2) slots *= 2;
  castMask_ = slots - 1;
  gridStart_.assign(slots + 1, 0);
  for (const CastCell& c : castCells_)
    if (c.inGrid) ++gridStart_[CastSlot(c.x, c.z, castMask_)];
  for (size_t c = 1; c < slots; ++c) gridStart_[c] += gridStart_[c - 1];
  gridStart_[slots] = static_cast<uint32_t>(inGrid);
  gridTargets_.resize(inGrid);
  // Filled from the last object back, so each slot holds its objects in their order.
  for (size_t i = n; i-- > 0;) {
    const CastCell& c = castCells_[i];
    if (c.inGrid)
      gridTargets_[--gridStart_[CastSlot(c.x, c.z, castMask_)]] = static_cast<uint32_t>(i);
  }
}

// Whether the sweep passes through what an object stands for (its body's object, or its own).
bool PhysicsWorld::PassesThrough(const Sweep& s, const GameObject& owner) {
  const Transform* t = &owner.transform();
  while (t->parent()) t = t->parent();
  return t == s.through;
}

// One sweep against one object whose bounds meet the sweep's: the pair rules, then each of its
// shapes exactly.
void PhysicsWorld::CastAgainst(const Sweep& s, const btCollisionObject* o) {
  const Part& p = *s.part;
  const Body* body = nullptr;
  int layer = 0;
  const Part* part = nullptr;
  if (o->getUserIndex() == kIsPart) {
    part = static_cast<const Part*>(o->getUserPointer());
    body = part->body;
    layer = part->layer;
  } else if (o->getUserIndex() == kIsBody) {
    body = static_cast<const Body*>(o->getUserPointer());
    layer = body->layer;
  } else {
    return;
  }
  if (body == p.body || LayersIgnored(p.layer, layer)) return;
  if (!s.awake && !(body && body->body->isActive())) return;
  if (s.through && PassesThrough(s, body ? body->rb->gameObject() : part->collider->gameObject()))
    return;
  auto test = [&](const Part& q) {
    ++castTests_;
    if (auto t = q.collider->SphereCast(s.from, s.dir, p.radius, s.len))
      hits_.push_back(
          {PairKey(p.serial, q.serial), s.len > 0 ? *t / s.len : 0.0f, p.collider, q.collider});
  };
  if (part)
    test(*part);
  else
    for (const Part* q : body->solids) test(*q);
}

// Each cast part's sphere swept from where the step found it to where it went, against what the
// broad phase holds, then against the other cast parts. What it touches on the way counts as
// overlapping in this step, met in the order it came to them; the rules of the pair filters
// hold (layers, parts of one body, something awake).
void PhysicsWorld::Cast() {
  hits_.clear();
  sweeps_.clear();
  castTests_ = 0;
  uint32_t layers = 0;
  for (size_t i = 0, n = castParts_.size(); i < n; ++i) {
    if (i + 8 < n) Prefetch(castParts_[i + 8]);
    Part& p = *castParts_[i];
    if (!Casting(p)) continue;
    Vec3 from = p.pos, to = CastEnd(p);
    if (!Finite(to)) continue;
    Vec3 lo = glm::min(from, to) - Vec3(p.radius), hi = glm::max(from, to) + Vec3(p.radius);
    Vec3 d = to - from;
    float len = glm::length(d);
    Vec3 dir = len > 1e-6f ? d / len : Vec3(0, 0, 1);
    if (len <= 1e-6f) len = 0;
    const Transform* through = nullptr;
    if (const GameObject* o = p.collider->passThrough.get()) {
      through = &o->transform();
      while (through->parent()) through = through->parent();
    }
    sweeps_.push_back({&p, from, to, lo, hi, dir, len, p.body->body->isActive(), through});
    if (p.layer >= 0 && p.layer <= 31) layers |= 1u << p.layer;
  }
  if (sweeps_.empty()) return;
  // Which objects' bounds meet which sweeps' (the same pairs a query of the broad phase per sweep
  // would give), found through the grid.
  GridCastTargets();
  auto overlap = [](const Sweep& s, const CastBox& b) {
    return b.lo.x <= s.hi.x && b.hi.x >= s.lo.x && b.lo.y <= s.hi.y && b.hi.y >= s.lo.y &&
           b.lo.z <= s.hi.z && b.hi.z >= s.lo.z;
  };
  for (const Sweep& s : sweeps_) {
    // An object meeting the sweep has its low corner at most its length before the sweep's. The
    // reach is padded a little, so that no rounding puts that corner a cell further out.
    const float pad = castReach_ * 1e-3f + 1e-2f;
    const float qx = s.lo.x - castReach_, qz = s.lo.z - castReach_;
    const int32_t x0 = CastCellOf(qx - pad - 1e-6f * std::fabs(qx)), x1 = CastCellOf(s.hi.x);
    const int32_t z0 = CastCellOf(qz - pad - 1e-6f * std::fabs(qz)), z1 = CastCellOf(s.hi.z);
    if ((int64_t{x1} - x0 + 1) * (int64_t{z1} - z0 + 1) > kCastQueryCells) {
      for (size_t i = 0; i < castTargets_.size(); ++i)
        if (castCells_[i].inGrid && overlap(s, castBoxes_[i])) CastAgainst(s, castTargets_[i]);
    } else {
      for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x) {
          const size_t slot = CastSlot(x, z, castMask_);
          for (uint32_t k = gridStart_[slot], end = gridStart_[slot + 1]; k < end; ++k) {
            const uint32_t i = gridTargets_[k];
            const CastCell& c = castCells_[i];
            if (c.x == x && c.z == z && overlap(s, castBoxes_[i])) CastAgainst(s, castTargets_[i]);
          }
        }
    }
    for (uint32_t i : castBig_)
      if (overlap(s, castBoxes_[i])) CastAgainst(s, castTargets_[i]);
  }
  // Cast parts among themselves, only when some of their layers meet (shots never meet shots).
  bool meet = false;
  for (int l = 0; l < 32 && !meet; ++l)
    meet = ((layers >> l) & 1u) && (layers & ~ignoredLayers_[l]);
  if (meet) CastAmong();
}

// Sweeps against sweeps, pruned along x: a pair meets when the spheres come within their two
// radii while both move.
void PhysicsWorld::CastAmong() {
  order_.clear();
  for (size_t i = 0; i < sweeps_.size(); ++i)
    order_.push_back({sweeps_[i].lo.x, static_cast<uint32_t>(i)});
  std::sort(order_.begin(), order_.end(), [](const SweepKey& x, const SweepKey& y) {
    return x.lo != y.lo ? x.lo < y.lo : x.sweep < y.sweep;
  });
  for (size_t i = 0; i < order_.size(); ++i) {
    const Sweep& e = sweeps_[order_[i].sweep];
    for (size_t j = i + 1; j < order_.size() && order_[j].lo <= e.hi.x; ++j) {
      const Sweep& f = sweeps_[order_[j].sweep];
      if (f.lo.y > e.hi.y || f.hi.y < e.lo.y || f.lo.z > e.hi.z || f.hi.z < e.lo.z) continue;
      if (e.part->body == f.part->body || LayersIgnored(e.part->layer, f.part->layer)) continue;
      if (!e.awake && !f.awake) continue;
      if ((e.through && PassesThrough(e, f.part->body->rb->gameObject())) ||
          (f.through && PassesThrough(f, e.part->body->rb->gameObject())))
        continue;
      ++castTests_;
      // One sphere still, the other moving by the difference of their moves.
      Vec3 d0 = e.from - f.from, dv = (e.to - e.from) - (f.to - f.from);
      float r = e.part->radius + f.part->radius;
      float c0 = glm::dot(d0, d0) - r * r, at = 0;
      if (c0 > 0) {
        float a = glm::dot(dv, dv), b = glm::dot(d0, dv);
        if (a < 1e-12f || b >= 0) continue;
        float disc = b * b - a * c0;
        if (disc < 0) continue;
        at = (-b - std::sqrt(disc)) / a;
        if (at > 1) continue;
      }
      hits_.push_back(
          {PairKey(e.part->serial, f.part->serial), at, e.part->collider, f.part->collider});
    }
  }
}

int PhysicsWorld::TakeReported(btCollisionObject& o) {
  int i;
  if (!freeReported_.empty()) {
    i = freeReported_.back();
    freeReported_.pop_back();
    reported_[i] = {};
  } else {
    i = static_cast<int>(reported_.size());
    reported_.emplace_back();
  }
  o.setUserIndex3(i);
  return i;
}

void PhysicsWorld::DropReported(btCollisionObject& o) {
  const int i = o.getUserIndex3();
  if (i < 0) return;
  reported_[i] = {};
  freeReported_.push_back(i);
  o.setUserIndex3(-1);
}

void PhysicsWorld::NoteReported(const btCollisionObject& o, Collider* c, uint64_t serial) {
  Reported& r = reported_[o.getUserIndex3()];
  r.collider = c;
  r.serial = serial;
  r.trigger = c->isTrigger;
  r.compound = false;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* o, int child) const {
  if (o->getUserIndex() == kIsPart) return static_cast<const Part*>(o->getUserPointer())->collider;
  auto* b = static_cast<const Body*>(o->getUserPointer());
  if (b->solids.empty()) return nullptr;
  if (!b->compound || child < 0 || child >= static_cast<int>(b->solids.size())) child = 0;
  return b->solids[child]->collider;
}

bool PhysicsWorld::Live(const Collider* c) const {
  return c->slot_ >= 0 && !parts_[c->slot_]->parked;
}

void PhysicsWorld::CollectReports() {
  nextOverlaps_.clear();
  nextContacts_.clear();
  reports_.clear();
  struct Found {
    uint64_t key;
    int order;  // as Bullet listed it, so equal keys keep one order from run to run
    Collider* a;
    Collider* b;
    bool trigger;
  };
  // Kept between steps so a steady step allocates nothing: the pairs met this step that were not
  // met at the last one, and which of the last one's pairs are met again (by their place in
  // overlaps_ and contacts_). Most pairs touch for many steps, so only the few new ones are sorted.
  static std::vector<Found> found;
  static std::vector<char> againOverlap, againContact;
  found.clear();
  // Grown by doubling, as the pair lists themselves are: a pile reaching a few more contacts than
  // ever before takes no new block.
  auto cleared = [](std::vector<char>& again, size_t n) {
    if (again.capacity() < n) again.reserve(std::max(n, 2 * again.capacity()));
    again.assign(n, 0);
  };
  cleared(againOverlap, overlaps_.size());
  cleared(againContact, contacts_.size());
  int order = 0;
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    // A manifold's bodies and point count are its last bytes; with a thousand cars the manifolds
    // are far out of the cache, so the ones a few places on are asked for ahead of time.
    if (i + 8 < n)
      __builtin_prefetch(
          reinterpret_cast<const char*>(dispatcher_->getManifoldByIndexInternal(i + 8) + 1) - 32);
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    const Reported& r0 = reported_[o0->getUserIndex3()];
    const Reported& r1 = reported_[o1->getUserIndex3()];
    // Without a compound on either side every point names the same pair: the first that counts
    // is enough. Its pair is read from the objects' records (what the sync found: a collider
    // there is live), and its points not read unless a trigger asks for their distance.
    const bool single = !r0.compound && !r1.compound;
    if (single) {
      if (!r0.collider || !r1.collider) continue;
      const bool trigger = r0.trigger || r1.trigger;
      if (trigger && m->getContactPoint(0).getDistance() > 0) {
        // Triggers count overlaps, not near misses: the first point that overlaps names the pair.
        int k = 1;
        while (k < points && m->getContactPoint(k).getDistance() > 0) ++k;
        if (k == points) continue;
      }
      const uint64_t key = PairKey(r0.serial, r1.serial);
      const auto& before = trigger ? overlaps_ : contacts_;
      if (const size_t at = SortedFind(before, key); at < before.size())
        (trigger ? againOverlap : againContact)[at] = 1;
      else
        found.push_back({key, order, r0.collider, r1.collider, trigger});
      ++order;
      continue;
    }
    bool named = false;
    uint64_t last = 0;  // the pair the manifold's previous counted point named
    Collider* a = nullptr;
    Collider* b = nullptr;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      a = ColliderOf(o0, pt.m_index0);
      b = ColliderOf(o1, pt.m_index1);
      if (!a || !b || !Live(a) || !Live(b)) continue;
      bool trigger = a->isTrigger || b->isTrigger;
      if (trigger && pt.getDistance() > 0) continue;  // triggers count overlaps, not near misses
      uint64_t key = PairKey(parts_[a->slot_]->serial, parts_[b->slot_]->serial);
      // A manifold's points mostly name one pair (all of them unless a compound is involved).
      if (named && last == key) continue;
      named = true;
      last = key;
      const auto& before = trigger ? overlaps_ : contacts_;
      if (const size_t at = SortedFind(before, key); at < before.size())
        (trigger ? againOverlap : againContact)[at] = 1;
      else
        found.push_back({key, order, a, b, trigger});
      ++order;
    }
  }
  // Not stable_sort: that takes a buffer from the heap on every call.
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
    return x.key != y.key ? x.key < y.key : x.order < y.order;
  });
  // The new pairs reported in key order (the first place a pair was met speaking for it), and
  // merged with the last step's pairs met again into this step's sorted lists.
  size_t inOverlaps = 0, inContacts = 0;
  // The last step's pairs met again, up to (not including) `below`, or all that are left.
  auto keep = [](const std::vector<uint64_t>& before, const std::vector<char>& again, size_t& at,
                 std::vector<uint64_t>& now, const uint64_t* below = nullptr) {
    for (; at < before.size() && (!below || before[at] < *below); ++at)
      if (again[at]) now.push_back(before[at]);
  };
  for (size_t i = 0; i < found.size(); ++i) {
    if (i > 0 && found[i].key == found[i - 1].key) continue;
    const Found& f = found[i];
    if (f.trigger)
      keep(overlaps_, againOverlap, inOverlaps, nextOverlaps_, &f.key);
    else
      keep(contacts_, againContact, inContacts, nextContacts_, &f.key);
    (f.trigger ? nextOverlaps_ : nextContacts_).push_back(f.key);
    reports_.push_back({f.a, f.b, f.trigger});
  }
  keep(overlaps_, againOverlap, inOverlaps, nextOverlaps_);
  keep(contacts_, againContact, inContacts, nextContacts_);
  // The casts' overlaps; the new ones reported in the order they were met in the step.
  size_t entries = 0;
  for (const Hit& h : hits_) {
    nextOverlaps_.push_back(h.key);
    if (!std::binary_search(overlaps_.begin(), overlaps_.end(), h.key)) hits_[entries++] = h;
  }
  if (!hits_.empty()) std::sort(nextOverlaps_.begin(), nextOverlaps_.end());
  hits_.resize(entries);
  std::sort(hits_.begin(), hits_.end(),
            [](const Hit& x, const Hit& y) { return x.at != y.at ? x.at < y.at : x.key < y.key; });
  for (const Hit& h : hits_) reports_.push_back({h.a, h.b, true});
  std::swap(overlaps_, nextOverlaps_);
  std::swap(contacts_, nextContacts_);
}

void PhysicsWorld::Deliver(std::vector<Report>& reports) {
  auto send = [this](Collider& self, Collider& other, bool trigger) {
    GameObject* objs[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* body = self.attachedRigidbody(); body && &body->gameObject() != objs[0])
      objs[1] = &body->gameObject();
    for (GameObject* obj : objs) {
      if (!obj) continue;
      // A receiver may add components to the object; the list is taken first, without those
      // known to do nothing with the call.
      std::vector<Component*>& list = receivers_;
      list.clear();
      bool Component::*none = trigger ? &Component::noTriggerEnter_ : &Component::noCollisionEnter_;
      for (auto& c : obj->components())
        if (!(c.get()->*none)) list.push_back(c.get());
      for (size_t k = 0; k < list.size(); ++k) {
        Component* c = list[k];
        if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
        try {
          if (trigger)
            c->OnTriggerEnter(other);
          else
            c->OnCollisionEnter(other);
        } catch (const std::exception& e) {
          Debug::LogException(e);
        }
      }
    }
  };
  std::swap(delivering_, reports);
  reports.clear();
  for (auto& r : delivering_) {
    Collider* a = r.a.get();
    Collider* b = r.b.get();
    // A collider switched off by an earlier report of this step reports nothing more.
    if (!a || !b || !Live(a) || !Live(b)) continue;
    send(*a, *b, r.trigger);
    send(*b, *a, r.trigger);
  }
  delivering_.clear();
}

// ---- Queries

namespace {

struct RayCandidates : btBroadphaseRayCallback {
  std::vector<const btCollisionObject*>* out;
  bool process(const btBroadphaseProxy* proxy) override {
    out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDist, bool triggers,
                                                const Rigidbody* ignoreBody) {
  if (!Finite(origin) || !Finite(dir) || !std::isfinite(maxDist)) return std::nullopt;
  if (membershipDirty_ || epoch_ != ParentingEpoch() || !switchedParts_.empty() ||
      !switchedBodies_.empty())
    Sync();  // colliders came, went or were switched
  std::optional<RaycastHit> best;
  auto consider = [&](Collider* c) {
    if (c->isTrigger && !triggers) return;
    if (ignoreBody && c->attachedRigidbody() == ignoreBody) return;
    float limit = best ? best->distance : maxDist;
    if (auto t = c->Raycast(origin, dir, limit)) best = RaycastHit{c, origin + dir * *t, *t};
  };
  candidates_.clear();
  RayCandidates cb;
  cb.out = &candidates_;
  btVector3 d = Bt(dir);
  for (int k = 0; k < 3; ++k) {
    cb.m_rayDirectionInverse[k] = d[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[k];
    cb.m_signs[k] = cb.m_rayDirectionInverse[k] < 0;
  }
  cb.m_lambda_max = maxDist;
  broadphase_->rayTest(Bt(origin), Bt(origin + dir * maxDist), cb);
  for (const btCollisionObject* o : candidates_) {
    if (o->getUserIndex() == kIsPart)
      consider(static_cast<const Part*>(o->getUserPointer())->collider);
    else
      for (Part* p : static_cast<const Body*>(o->getUserPointer())->solids) consider(p->collider);
  }
  if (triggers)  // cast parts are not in the broad phase
    for (auto& p : parts_)
      if (Casting(*p)) consider(p->collider);
  return best;
}

// ---- Navigation

namespace {

// The twelve triangles of a box, wound to face outwards; the faces that look up are ground.
void AddBox(NavGeometry& g, Vec3 c, const Vec3 axes[3], Vec3 half, bool groundOnTop) {
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  Vec3 corner[8];
  for (int i = 0; i < 8; ++i)
    corner[i] = c + axes[0] * (i & 4 ? half.x : -half.x) + axes[1] * (i & 2 ? half.y : -half.y) +
                axes[2] * (i & 1 ? half.z : -half.z);
  for (auto& f : faces) {
    Vec3 a = corner[f[0]], b = corner[f[1]], d = corner[f[2]], e = corner[f[3]];
    Vec3 n = glm::cross(b - a, d - a);
    float len = glm::length(n);
    if (len < 1e-12f) continue;
    if (glm::dot(n, a - c) < 0) {  // face the outside
      std::swap(b, e);
      n = -n;
    }
    bool ground = groundOnTop && n.y / len >= std::cos(glm::radians(45.0f));
    g.AddTriangle(a, b, d, ground);
    g.AddTriangle(a, d, e, ground);
  }
}

}  // namespace

const NavigationMesh* PhysicsWorld::Navigation() {
  // Built for the level as loaded: a new scene or new ground builds it again, while things that
  // come and go during play (wrecks, dropped items) do not.
  long loads = World::Get().sceneLoads();
  if (!navDirty_ && loads == navSceneLoads_) return nav_.get();
  navDirty_ = false;
  navSceneLoads_ = loads;
  Sync();  // which colliders are static is known once membership is up to date
  NavGeometry g;
  float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
  for (WalkableArea* a : areas_) {
    Vec3 p = a->transform().position();
    Vec3 h = glm::abs(a->size) * glm::abs(a->transform().lossyScale()) * 0.5f;
    minX = std::min(minX, p.x - h.x), maxX = std::max(maxX, p.x + h.x);
    minZ = std::min(minZ, p.z - h.z), maxZ = std::max(maxZ, p.z + h.z);
  }
  // Ground is pushed out by the agent's radius, which Recast takes back off all round, so its
  // edges stay where they were drawn while walls and buildings still keep cars a radius away.
  const float grow = NavigationMesh::kAgentRadius;
  for (WalkableArea* a : areas_) {
    const Transform& t = a->transform();
    Vec3 h = glm::abs(a->size) * 0.5f;
    Vec3 s = glm::abs(t.lossyScale());
    Vec3 corner[4];
    const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      Vec3 local{sx[i] * (h.x + (s.x > 0 ? grow / s.x : 0)), h.y,
                 sz[i] * (h.z + (s.z > 0 ? grow / s.z : 0))};
      corner[i] = t.TransformPoint(local);
    }
    g.AddTriangle(corner[0], corner[2], corner[1], true);
    g.AddTriangle(corner[0], corner[3], corner[2], true);
  }
  for (auto& up : parts_) {
    const Part& p = *up;
    if (p.trigger || p.body || !p.valid || p.parked) continue;
    Collider& c = *p.collider;
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
      Vec3 centre, axes[3], half;
      box->Frame(centre, axes, half);
      AddBox(g, centre, axes, half, true);
    } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
      const Mat4& m = c.transform().localToWorldMatrix();
      for (size_t i = 0; i + 2 < p.meshIndices.size(); i += 3) {
        Vec3 v[3];
        for (int k = 0; k < 3; ++k) v[k] = Vec3(m * Vec4(mesh->vertices[p.meshIndices[i + k]], 1));
        Vec3 n = glm::normalize(glm::cross(v[1] - v[0], v[2] - v[0]));
        g.AddTriangle(v[0], v[1], v[2], std::fabs(n.y) >= std::cos(glm::radians(45.0f)));
      }
    } else {
      // Round shapes stand in the way as their bounding boxes.
      Bounds b = c.bounds();
      const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      AddBox(g, b.center(), axes, (b.max - b.min) * 0.5f, false);
    }
  }
  nav_ = NavigationMesh::For(g);
  return nav_.get();
}

std::optional<Vec3> PhysicsWorld::SamplePosition(Vec3 source, float maxDistance) {
  const NavigationMesh* nav = Navigation();
  return nav ? nav->Nearest(source, maxDistance) : std::nullopt;
}

bool PhysicsWorld::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                                 unsigned int* startPolygon) {
  corners.clear();
  const NavigationMesh* nav = Navigation();
  return nav && nav->Path(from, to, corners, startPolygon);
}

}  // namespace engine
