#include "platform/physics/solver.h"

#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// Bullet's vector maths, four lanes at a time where the machine has them (the fourth lane is
// carried along and never read). Every product and sum is taken in the order Bullet's scalar
// code takes it (a dot as x, then y, then z), so the two give the same floats.
#if defined(__SSE2__)

struct V {
  __m128 m;
};
// Bullet's vectors (this build) are only aligned to their floats.
inline V Load(const btVector3& v) {
  return {_mm_loadu_ps(v.m_floats)};
}
inline void Store(btVector3& v, V x) {
  _mm_storeu_ps(v.m_floats, x.m);
}
// Our own rows and bodies are aligned to their vectors.
inline V Load(const float* f) {
  return {_mm_load_ps(f)};
}
inline void Store(float* f, V x) {
  _mm_store_ps(f, x.m);
}
inline V Zero() {
  return {_mm_setzero_ps()};
}
inline V operator+(V a, V b) {
  return {_mm_add_ps(a.m, b.m)};
}
inline V operator-(V a, V b) {
  return {_mm_sub_ps(a.m, b.m)};
}
inline V operator*(V a, V b) {
  return {_mm_mul_ps(a.m, b.m)};
}
inline V operator*(V a, float s) {
  return {_mm_mul_ps(a.m, _mm_set1_ps(s))};
}
inline V operator-(V a) {
  return {_mm_xor_ps(a.m, _mm_set1_ps(-0.0f))};
}
inline float Dot(V a, V b) {
  const __m128 p = _mm_mul_ps(a.m, b.m);
  const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(p, p)));
}
// Each lane's two products and difference are the scalar ones (x: y * z' - z * y'), worked in
// the lane before it and turned into place: three turns rather than four.
inline V Cross(V a, V b) {
  const __m128 a1 = _mm_shuffle_ps(a.m, a.m, _MM_SHUFFLE(3, 0, 2, 1));  // y z x
  const __m128 b1 = _mm_shuffle_ps(b.m, b.m, _MM_SHUFFLE(3, 0, 2, 1));
  const __m128 c = _mm_sub_ps(_mm_mul_ps(a.m, b1), _mm_mul_ps(a1, b.m));  // z x y
  return {_mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 0, 2, 1))};
}
// The three-lane sums of four vectors, lane i holding that of vector i.
inline V Sums(V p0, V p1, V p2, V p3) {
  const __m128 t0 = _mm_unpacklo_ps(p0.m, p1.m);  // p0x p1x p0y p1y
  const __m128 t1 = _mm_unpacklo_ps(p2.m, p3.m);  // p2x p3x p2y p3y
  const __m128 t2 = _mm_unpackhi_ps(p0.m, p1.m);  // p0z p1z . .
  const __m128 t3 = _mm_unpackhi_ps(p2.m, p3.m);  // p2z p3z . .
  const __m128 x = _mm_movelh_ps(t0, t1);
  const __m128 y = _mm_movehl_ps(t1, t0);
  const __m128 z = _mm_movelh_ps(t2, t3);
  return {_mm_add_ps(_mm_add_ps(x, y), z)};
}
template <int i>
inline V Broadcast(V v) {
  return {_mm_shuffle_ps(v.m, v.m, _MM_SHUFFLE(i, i, i, i))};
}
// The sum of four lanes as two pairs, (0 + 1) + (2 + 3).
inline float PairSum(V s) {
  const __m128 pairs = _mm_add_ps(s.m, _mm_shuffle_ps(s.m, s.m, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}
// A matrix's columns (its transpose's rows).
struct Columns {
  V c0, c1, c2;
};
inline Columns Transpose(const btMatrix3x3& m) {
  const __m128 r0 = Load(m[0]).m, r1 = Load(m[1]).m, r2 = Load(m[2]).m, z = _mm_setzero_ps();
  const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpacklo_ps(r2, z);
  const __m128 t2 = _mm_unpackhi_ps(r0, r1), t3 = _mm_unpackhi_ps(r2, z);
  return {{_mm_movelh_ps(t0, t1)}, {_mm_movehl_ps(t1, t0)}, {_mm_movelh_ps(t2, t3)}};
}
// The row's velocity change, the two sums (n1.dvA + r1.dwA) and (n2.dvB + r2.dwB), for a row of
// ours, whose direction on B is the negation of A's: B's dot with
// it is the negation of the dot with A's direction (exactly: products and sums only change sign).
inline void Approach(const float* n, const float* t1, const float* t2, const float* dvA,
                     const float* dwA, const float* dvB, const float* dwB, float& va, float& vb) {
  const V dir = Load(n);
  V dots = Sums(dir * Load(dvA), Load(t1) * Load(dwA), dir * Load(dvB), Load(t2) * Load(dwB));
  dots.m = _mm_xor_ps(dots.m, _mm_set_ps(0.0f, -0.0f, 0.0f, 0.0f));
  const __m128 pairs = _mm_add_ps(dots.m, _mm_shuffle_ps(dots.m, dots.m, _MM_SHUFFLE(2, 3, 0, 1)));
  va = _mm_cvtss_f32(pairs);
  vb = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));
}

#else

struct V {
  float f[4];
};
inline V Load(const btVector3& v) {
  return {{v.m_floats[0], v.m_floats[1], v.m_floats[2], v.m_floats[3]}};
}
inline void Store(btVector3& v, V x) {
  for (int i = 0; i < 3; ++i) v.m_floats[i] = x.f[i];
}
inline V Load(const float* f) {
  return {{f[0], f[1], f[2], f[3]}};
}
inline void Store(float* f, V x) {
  for (int i = 0; i < 4; ++i) f[i] = x.f[i];
}
inline V Zero() {
  return {{0, 0, 0, 0}};
}
inline V operator+(V a, V b) {
  return {{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], 0}};
}
inline V operator-(V a, V b) {
  return {{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], 0}};
}
inline V operator*(V a, V b) {
  return {{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], 0}};
}
inline V operator*(V a, float s) {
  return {{a.f[0] * s, a.f[1] * s, a.f[2] * s, 0}};
}
inline V operator-(V a) {
  return {{-a.f[0], -a.f[1], -a.f[2], 0}};
}
inline float Dot(V a, V b) {
  return a.f[0] * b.f[0] + a.f[1] * b.f[1] + a.f[2] * b.f[2];
}
inline V Cross(V a, V b) {
  return {{a.f[1] * b.f[2] - a.f[2] * b.f[1], a.f[2] * b.f[0] - a.f[0] * b.f[2],
           a.f[0] * b.f[1] - a.f[1] * b.f[0], 0}};
}
inline V Sums(V p0, V p1, V p2, V p3) {
  const auto sum = [](V p) { return p.f[0] + p.f[1] + p.f[2]; };
  return {{sum(p0), sum(p1), sum(p2), sum(p3)}};
}
template <int i>
inline V Broadcast(V v) {
  return {{v.f[i], v.f[i], v.f[i], v.f[i]}};
}
inline float PairSum(V s) {
  return (s.f[0] + s.f[1]) + (s.f[2] + s.f[3]);
}
struct Columns {
  V c0, c1, c2;
};
inline Columns Transpose(const btMatrix3x3& m) {
  return {{{m[0][0], m[1][0], m[2][0], 0}},
          {{m[0][1], m[1][1], m[2][1], 0}},
          {{m[0][2], m[1][2], m[2][2], 0}}};
}
inline void Approach(const float* n, const float* t1, const float* t2, const float* dvA,
                     const float* dwA, const float* dvB, const float* dwB, float& va, float& vb) {
  va = Dot(Load(n), Load(dvA)) + Dot(Load(t1), Load(dwA));
  vb = -Dot(Load(n), Load(dvB)) + Dot(Load(t2), Load(dwB));
}

#endif

// A matrix (by its columns) times a vector: lane i is row i's dot with it, x, then y, then z.
inline V Times(const Columns& m, V v) {
  return (m.c0 * Broadcast<0>(v) + m.c1 * Broadcast<1>(v)) + m.c2 * Broadcast<2>(v);
}

}  // namespace

btScalar ContactSolver::solveGroup(btCollisionObject** bodies, int numBodies,
                                   btPersistentManifold** manifolds, int numManifolds,
                                   btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* draw,
                                   btDispatcher* dispatcher) {
  if (numManifolds == 0 && numConstraints == 0 && MoveFree(bodies, numBodies, info)) return 0;
  btContactSolverInfo crowd;
  if (numManifolds >= crowd_) {
    crowd = info;
    crowd.m_numIterations = std::min(info.m_numIterations, 4);
    crowd.m_splitImpulse = false;
  }
  const btContactSolverInfo& use = numManifolds >= crowd_ ? crowd : info;
  if (numConstraints == 0 && SolvePlain(bodies, numBodies, manifolds, numManifolds, use)) return 0;
  return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
                                                         constraints, numConstraints, use, draw,
                                                         dispatcher);
}

bool ContactSolver::MoveFree(btCollisionObject** bodies, int numBodies,
                             const btContactSolverInfo& info) {
  constexpr int kGyroscopic = BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT |
                              BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                              BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
  for (int i = 0; i < numBodies; ++i) {
    const btRigidBody* rb = btRigidBody::upcast(bodies[i]);
    if (!rb || rb->isKinematicObject() || (rb->getInvMass() != 0 && (rb->getFlags() & kGyroscopic)))
      return false;
  }
  const float dt = info.m_timeStep;
  for (int i = 0; i < numBodies; ++i) {
    btRigidBody* rb = btRigidBody::upcast(bodies[i]);
    rb->setCompanionId(-1);               // no solver body, as after a solve
    if (rb->getInvMass() == 0) continue;  // fixed: the solve leaves it be
    // The step's forces as impulses, the torque through the world inverse inertia taken as a
    // row vector (each lane a column's dot), as the solver's bodies take them; the velocities
    // gain the (zero) change of a solve first, as the solve's write-back adds it.
    const btMatrix3x3& inertia = rb->getInvInertiaTensorWorld();
    const V torque = Load(rb->getTotalTorque());
    const V turn =
        (Load(inertia[0]) * Broadcast<0>(torque) + Load(inertia[1]) * Broadcast<1>(torque)) +
        Load(inertia[2]) * Broadcast<2>(torque);
    const V push = Load(rb->getTotalForce()) * rb->getInvMass() * dt;
    btVector3 linear, angular;
    Store(linear, Load(rb->getLinearVelocity()) + Zero() + push);
    Store(angular, Load(rb->getAngularVelocity()) + Zero() + turn * dt);
    rb->setLinearVelocity(linear);
    rb->setAngularVelocity(angular);
    if (info.m_splitImpulse) rb->setWorldTransform(rb->getWorldTransform());
  }
  return true;
}

}  // namespace engine

namespace engine {

// What the iterations change of a body: its velocity changes (or, for the push out of deep
// overlaps, its push and turn velocities), both in one cache line.
struct alignas(32) ContactSolver::Body {
  float dv[4];
  float dw[4];
};

// What the setup reads of a body, gathered once an island rather than once a manifold.
struct ContactSolver::Prep {
  btRigidBody* rb;
  float invMass;
  bool still;    // its inverse mass (times its linear factor) is nothing: it does not move
  bool unit;     // its linear and angular factors are one
  V own, spin;   // its own velocities
  V push, turn;  // this step's outside forces, as velocity changes
  V lin, ang;    // the velocities with them (Bullet's "no delta" ones)
  V mass, linearFactor, angularFactor;  // mass: its inverse mass times its linear factor
  Columns inertia;                      // its world inverse inertia, by columns
  V origin;
};

// A row: its direction on A (on B its negation) and the two bodies' arms across it, the
// velocity changes a unit impulse along it gives each body; the numbers a row's solve reads in
// the lanes the directions leave over.
struct alignas(64) ContactSolver::Row {
  float n[4];   // [3]: the velocity the row aims at, as an impulse (Bullet's rhs)
  float t1[4];  // [3]: its softness (cfm)
  float t2[4];  // [3]: the reciprocal of its diagonal, relaxed
  float linA[4], angA[4], linB[4], angB[4];
  float applied;   // a friction row's impulse so far (a contact row's is in impulses_)
  float friction;  // a friction row's share of its contact's push
  int a, b;        // the bodies' slots
};

struct ContactSolver::Deep {
  int row;
  float rhs;      // the push aimed at, as an impulse
  float applied;  // the push so far
  bool gap;       // a row that needs no push follows it
};

ContactSolver::ContactSolver(int crowd) : crowd_(crowd) {}
ContactSolver::~ContactSolver() = default;

namespace {

// Grows a buffer to hold at least n, never shrinking it; what it held before n stays.
template <typename T>
T* Hold(std::vector<T>& v, int n) {
  if (v.size() < static_cast<size_t>(n)) v.resize(static_cast<size_t>(n) * 3 / 2 + 16);
  return v.data();
}

// The setup reads bodies and manifolds scattered in memory, one after another: each is asked for
// a few ahead of its turn, so that it has come from memory by then. Asking never reads.
constexpr int kAhead = 4;
inline void Fetch(const void* p) {
  __builtin_prefetch(p);
}
// The lines of a body its slot reads.
inline void Fetch(const btRigidBody& rb) {
  Fetch(&rb.getWorldTransform());
  Fetch(&rb.getInvInertiaTensorWorld());
  Fetch(&rb.getLinearVelocity());
  Fetch(&rb.getTotalForce());
  Fetch(&rb.getLinearFactor());
  Fetch(&rb.getAngularFactor());
}
// A manifold's own fields (its bodies, its count of points) follow its points.
inline void FetchHead(const btPersistentManifold& m) {
  Fetch(reinterpret_cast<const char*>(&m.getContactPoint(MANIFOLD_CACHE_SIZE - 1)) +
        sizeof(btManifoldPoint));
}
// The lines of its points the rows read (positions, normal, coefficients, the impulse kept).
inline void FetchPoints(const btPersistentManifold& m) {
  for (int j = 0, n = m.getNumContacts(); j < n; ++j) {
    const auto* p = reinterpret_cast<const char*>(&m.getContactPoint(j));
    Fetch(p + offsetof(btManifoldPoint, m_positionWorldOnB));
    Fetch(p + offsetof(btManifoldPoint, m_normalWorldOnB));
    Fetch(p + offsetof(btManifoldPoint, m_contactPointFlags));
    Fetch(p + offsetof(btManifoldPoint, m_lateralFrictionDir1));
  }
}

}  // namespace

int ContactSolver::Slot(btCollisionObject& o, float dt) {
  if (o.getCompanionId() >= 0) return o.getCompanionId();
  btRigidBody* rb = btRigidBody::upcast(&o);
  if (!rb || (rb->getInvMass() == 0 && !rb->isKinematicObject())) return 0;
  const int s = slots_++;
  Hold(bodies_, slots_);
  Hold(preps_, slots_);
  Body& body = bodies_[s];
  Store(body.dv, Zero());
  Store(body.dw, Zero());
  Prep& p = preps_[s];
  p.rb = rb;
  const float m = rb->getInvMass();
  p.invMass = m;
  p.own = Load(rb->getLinearVelocity());
  p.spin = Load(rb->getAngularVelocity());
  // The step's forces as impulses, the torque through the world inverse inertia taken as a row
  // vector (each lane a column's dot), as Bullet's solver bodies take them.
  const btMatrix3x3& inertia = rb->getInvInertiaTensorWorld();
  const V torque = Load(rb->getTotalTorque());
  const V turn =
      (Load(inertia[0]) * Broadcast<0>(torque) + Load(inertia[1]) * Broadcast<1>(torque)) +
      Load(inertia[2]) * Broadcast<2>(torque);
  p.push = Load(rb->getTotalForce()) * m * dt;
  p.turn = turn * dt;
  if (m != 0 && (rb->getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY))
    p.turn = p.turn + Load(rb->computeGyroscopicImpulseImplicit_Body(dt));
  p.lin = p.own + p.push;
  p.ang = p.spin + p.turn;
  p.linearFactor = Load(rb->getLinearFactor());
  p.angularFactor = Load(rb->getAngularFactor());
  p.mass = Load(btVector3(m, m, m)) * p.linearFactor;
  btVector3 mass;
  Store(mass, p.mass);
  p.still = mass.fuzzyZero();
  const btVector3 one(1, 1, 1);
  p.unit = rb->getLinearFactor() == one && rb->getAngularFactor() == one;
  p.inertia = Transpose(inertia);
  p.origin = Load(rb->getWorldTransform().getOrigin());
  rb->setCompanionId(s);
  return s;
}

bool ContactSolver::SolvePlain(btCollisionObject** bodies, int numBodies,
                               btPersistentManifold** manifolds, int numManifolds,
                               const btContactSolverInfo& info) {
  constexpr int kModes = SOLVER_USE_WARMSTARTING | SOLVER_SIMD | SOLVER_CACHE_FRIENDLY;
  if (info.m_leastSquaresResidualThreshold != 0) return false;  // ends on no change only
  constexpr int kOtherGyroscopic =
      BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD;
  if (info.m_solverMode & ~kModes) return false;
  for (int i = 0; i < numBodies; ++i) {
    const btRigidBody* rb = btRigidBody::upcast(bodies[i]);
    if (!rb || (rb->getInvMass() != 0 && (rb->getFlags() & kOtherGyroscopic))) return false;
  }
  // Slot 0: the fixed body every body that does not move shares.
  slots_ = 1;
  rows_ = deeps_ = 0;
  Hold(bodies_, numBodies + 1);
  Hold(preps_, numBodies + 1);
  Store(bodies_[0].dv, Zero());
  Store(bodies_[0].dw, Zero());
  preps_[0] = Prep{};
  preps_[0].still = true;
  preps_[0].unit = true;  // its factors are never read
  for (int i = 0; i < numBodies; ++i) bodies[i]->setCompanionId(-1);
  for (int i = 0; i < numBodies; ++i) {
    if (i + kAhead < numBodies)
      Fetch(*static_cast<const btRigidBody*>(bodies[i + kAhead]));  // rigid, as checked
    Slot(*bodies[i], info.m_timeStep);
  }
  for (int i = 0; i < numManifolds; ++i) {
    if (i + 2 * kAhead < numManifolds) FetchHead(*manifolds[i + 2 * kAhead]);
    if (i + kAhead < numManifolds) FetchPoints(*manifolds[i + kAhead]);
    if (!Plain(*manifolds[i], info)) {
      // Left to Bullet's solve, as if we had not looked.
      for (int s = 1; s < slots_; ++s) preps_[s].rb->setCompanionId(-1);
      return false;
    }
  }

  unit_ = true;
  const btVector3 one(1, 1, 1);
  for (int s = 1; s < slots_ && unit_; ++s) {
    const btRigidBody& rb = *preps_[s].rb;
    unit_ = rb.getLinearFactor() == one && rb.getAngularFactor() == one;
  }
  if (info.m_splitImpulse && deeps_ > 0) {
    Hold(pushes_, slots_);
    for (int s = 0; s < slots_; ++s) {
      Store(pushes_[s].dv, Zero());
      Store(pushes_[s].dw, Zero());
    }
    for (int k = 0; k < deeps_; ++k)
      deep_[k].gap =
          k + 1 < deeps_ ? deep_[k + 1].row > deep_[k].row + 1 : deep_[k].row + 1 < rows_;
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
      const float residual = unit_ ? Recover<true>() : Recover<false>();
      if (residual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1)
        break;
    }
  }
  if (rows_ > 0) {
    Schedule();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
      // Bullet's solve also ends once an iteration changes nothing (by its measure, the rows'
      // changes squared, so changes too small to square count as none there). An iteration
      // after one that changed nothing would start from the same numbers and change nothing
      // either; islands that do not settle in their first iteration hardly ever settle later,
      // so only the first is watched and the others run to the count without the check.
      if (iteration == 0) {
        if (!(unit_ ? Sweep<true, true>() : Sweep<false, true>())) break;
      } else {
        unit_ ? Sweep<true, false>() : Sweep<false, false>();
      }
    }
  }
  WriteBack(info);
  return true;
}

bool ContactSolver::Plain(btPersistentManifold& manifold, const btContactSolverInfo& info) {
  auto* o0 = const_cast<btCollisionObject*>(manifold.getBody0());
  auto* o1 = const_cast<btCollisionObject*>(manifold.getBody1());
  constexpr int kAnisotropic = btCollisionObject::CF_ANISOTROPIC_FRICTION |
                               btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION;
  if (o0->hasAnisotropicFriction(kAnisotropic) || o1->hasAnisotropicFriction(kAnisotropic))
    return false;
  const int points = manifold.getNumContacts();
  if (points == 0) return true;
  const int a = Slot(*o0, info.m_timeStep);
  const int b = Slot(*o1, info.m_timeStep);
  // Two bodies that do not move have nothing to solve.
  if (preps_[a].still && preps_[b].still) {
    for (int j = 0; j < points; ++j)
      if (!Plain(manifold.getContactPoint(j))) return false;
    return true;
  }
  if (rows_ + points > room_) {
    const int n = (rows_ + points) * 3 / 2 + 16;
    contacts_.resize(static_cast<size_t>(n));
    frictions_.resize(static_cast<size_t>(n));
    points_.resize(static_cast<size_t>(n));
    impulses_.resize(static_cast<size_t>(n));
    room_ = n;
  }
  const bool unit = preps_[a].unit && preps_[b].unit;
  if (a != 0 && b != 0)
    return unit ? Rows<true, true, true>(manifold, a, b, info)
                : Rows<true, true, false>(manifold, a, b, info);
  if (a != 0)
    return unit ? Rows<true, false, true>(manifold, a, b, info)
                : Rows<true, false, false>(manifold, a, b, info);
  return unit ? Rows<false, true, true>(manifold, a, b, info)
              : Rows<false, true, false>(manifold, a, b, info);
}

bool ContactSolver::Plain(const btManifoldPoint& cp) {
  return cp.m_contactPointFlags == 0 && !(cp.m_combinedRollingFriction > 0) &&
         !(cp.m_combinedSpinningFriction > 0);
}

template <bool kA, bool kB, bool kUnit>
bool ContactSolver::Rows(btPersistentManifold& manifold, int a, int b,
                         const btContactSolverInfo& info) {
  const Prep& pa = preps_[a];
  const Prep& pb = preps_[b];
  const float invStep = 1.0f / info.m_timeStep;
  const float cfm = info.m_globalCfm * invStep;
  const float relaxation = info.m_sor;
  const bool warm = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0;
  const bool split = info.m_splitImpulse;
  const V originA = pa.origin, originB = pb.origin;
  const V linA = kA ? pa.lin : Zero(), angA = kA ? pa.ang : Zero();
  const V linB = kB ? pb.lin : Zero(), angB = kB ? pb.ang : Zero();
  const V spinA = kA ? pa.spin : Zero(), spinB = kB ? pb.spin : Zero();
  const float invMassA = pa.invMass, invMassB = pb.invMass;
  // A body's turn under an impulse, through its angular factor (kUnit: both bodies' factors are
  // one, which would change nothing).
  const auto held = [](V turn, V factor) { return kUnit ? turn : turn * factor; };

  const int points = manifold.getNumContacts();
  for (int j = 0; j < points; ++j) {
    btManifoldPoint& cp = manifold.getContactPoint(j);
    if (!Plain(cp)) return false;
    if (cp.getDistance() > manifold.getContactProcessingThreshold()) continue;
    const V n = Load(cp.m_normalWorldOnB);
    const V r1 = kA ? Load(cp.m_positionWorldOnA) - originA : Zero();
    const V r2 = kB ? Load(cp.m_positionWorldOnB) - originB : Zero();
    const V vel1 = kA ? linA + Cross(angA, r1) : Zero();
    const V vel2 = kB ? linB + Cross(angB, r2) : Zero();
    const V vel = vel1 - vel2;
    const float approach = Dot(n, vel);

    // The contact row: pushes the two apart along the normal, never pulls.
    const int index = rows_++;
    Row& c = contacts_[index];
    points_[index] = &cp;
    c.a = a;
    c.b = b;
    const V torqueA = kA ? Cross(r1, n) : Zero();
    const V torqueB = kB ? Cross(r2, n) : Zero();
    const V turnA = kA ? held(Times(pa.inertia, torqueA), pa.angularFactor) : Zero();
    const V turnB = kB ? held(Times(pb.inertia, -torqueB), pb.angularFactor) : Zero();
    const float denomA = kA ? invMassA + Dot(n, Cross(turnA, r1)) : 0.0f;
    const float denomB = kB ? invMassB + Dot(n, Cross(-turnB, r2)) : 0.0f;
    const float jac = relaxation / (denomA + denomB + cfm);
    const V n1 = kA ? n : Zero();
    const V t1 = kA ? torqueA : Zero();
    const V n2 = kB ? -n : Zero();
    const V t2 = kB ? -torqueB : Zero();
    Store(c.n, n);
    Store(c.t1, t1);
    Store(c.t2, t2);
    Store(c.linA, n1 * pa.mass);
    Store(c.angA, turnA);
    Store(c.linB, n2 * pb.mass);
    Store(c.angB, turnB);
    c.t2[3] = jac;
    c.friction = cp.m_combinedFriction;

    // Bounce from the bodies' own velocities at the point, below a threshold none; nothing to
    // work out for bodies that do not bounce.
    float restitution = 0;
    if (cp.m_combinedRestitution != 0) {
      const V own1 = kA ? pa.own + Cross(spinA, r1) : Zero();
      const V own2 = kB ? pb.own + Cross(spinB, r2) : Zero();
      const float closing = Dot(n, own1 - own2);
      if (!(std::fabs(closing) < info.m_restitutionVelocityThreshold))
        restitution = cp.m_combinedRestitution * -closing;
      if (restitution <= 0) restitution = 0;
    }

    float& applied = impulses_[index];
    applied = warm ? cp.m_appliedImpulse * info.m_warmstartingFactor : 0.0f;
    if (warm) {
      if (kA) {
        Body& s = bodies_[a];
        Store(s.dv, Load(s.dv) + held(n1 * pa.mass * applied, pa.linearFactor));
        if (kUnit)
          Store(s.dw, Load(s.dw) + turnA * applied);
        else
          Store(s.dw, Load(s.dw) + turnA * (pa.angularFactor * applied));
      }
      if (kB) {
        Body& s = bodies_[b];
        Store(s.dv, Load(s.dv) + held(-n2 * pb.mass * -applied, pb.linearFactor));
        if (kUnit)
          Store(s.dw, Load(s.dw) + -turnB * -applied);
        else
          Store(s.dw, Load(s.dw) + -turnB * (pb.angularFactor * -applied));
      }
    }

    const float penetration = cp.getDistance() + info.m_linearSlop;
    const float closingNow = PairSum(Sums(n1 * linA, t1 * angA, n2 * linB, t2 * angB));
    float positional = 0;
    float velocityError = restitution - closingNow;
    if (penetration > 0)
      velocityError -= penetration * invStep;  // not touching yet: may close the gap this step
    else
      positional = -penetration * info.m_erp2 * invStep;
    const float positionalImpulse = positional * jac;
    const float velocityImpulse = velocityError * jac;
    if (!split || penetration > info.m_splitImpulsePenetrationThreshold) {
      c.n[3] = positionalImpulse + velocityImpulse;
    } else {
      // A deep overlap is pushed apart by a pass of its own, which leaves the velocities be.
      c.n[3] = velocityImpulse;
      if (positionalImpulse != 0) {
        Hold(deep_, deeps_ + 1);
        deep_[deeps_++] = {index, positionalImpulse, 0.0f, false};
      }
    }
    c.t1[3] = cfm * jac;

    // The friction row, along the sliding direction (or any direction across the normal when
    // the two hardly slide), bounded in the iteration by what the contact pushes with.
    V dir = vel - n * approach;
    const float slide = Dot(dir, dir);
    if (slide > SIMD_EPSILON) {
      dir = dir * (1.0f / std::sqrt(slide));
      Store(cp.m_lateralFrictionDir1, dir);
    } else {
      btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
      dir = Load(cp.m_lateralFrictionDir1);
    }
    Row& f = frictions_[index];
    f.a = a;
    f.b = b;
    f.friction = cp.m_combinedFriction;
    f.applied = 0;  // friction starts from nothing each step, as in Bullet
    const V f1 = kA ? dir : Zero();
    const V ft1 = kA ? Cross(r1, dir) : Zero();
    const V fturnA = kA ? held(Times(pa.inertia, ft1), pa.angularFactor) : Zero();
    const V f2 = kB ? -dir : Zero();
    const V ft2 = kB ? Cross(r2, f2) : Zero();
    const V fturnB = kB ? held(Times(pb.inertia, ft2), pb.angularFactor) : Zero();
    Store(f.n, dir);
    Store(f.t1, ft1);
    Store(f.t2, ft2);
    Store(f.linA, f1 * pa.mass);
    Store(f.angA, fturnA);
    Store(f.linB, f2 * pb.mass);
    Store(f.angB, fturnB);
    const float fdenomA = kA ? invMassA + Dot(dir, Cross(fturnA, r1)) : 0.0f;
    const float fdenomB = kB ? invMassB + Dot(dir, Cross(-fturnB, r2)) : 0.0f;
    const float fjac = relaxation / (fdenomA + fdenomB);
    f.t2[3] = fjac;
    const float sliding = PairSum(Sums(f1 * linA, ft1 * spinA, f2 * linB, ft2 * spinB));
    f.n[3] = 0.0f + (0.0f - sliding) * fjac;
    f.t1[3] = 0;
  }
  return true;
}

namespace {

// An impulse d along a row (lin, ang: what a unit impulse does to the body) given to the body in
// slot s of `body`; kUnit: its linear and angular factors are one.
template <bool kUnit, typename Body, typename Prep>
inline void Give(Body* body, const Prep* prep, int s, const float* lin, const float* ang, float d) {
  if (s == 0) return;  // the fixed body
  Body& x = body[s];
  if (kUnit) {
    Store(x.dv, Load(x.dv) + Load(lin) * d);
    Store(x.dw, Load(x.dw) + Load(ang) * d);
  } else {
    Store(x.dv, Load(x.dv) + Load(lin) * d * prep[s].linearFactor);
    Store(x.dw, Load(x.dw) + Load(ang) * (prep[s].angularFactor * d));
  }
}

// A row's total (applied) and its change (delta) clamped to lo (and, kUpper, hi): the new total
// kept, the change that gives it returned. Without branches: a crowd's rows, some pushing and some
// letting go in no order, would keep a branch guessing wrong, and more so in the sweeps' order.
template <bool kUpper>
inline float Clamp(float& applied, float delta, float lo, float hi) {
#if defined(__SSE2__)
  const auto pick = [](__m128 m, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
  };
  const __m128 old = _mm_set_ss(applied), d = _mm_set_ss(delta), l = _mm_set_ss(lo);
  const __m128 sum = _mm_add_ss(old, d);
  __m128 clamped = _mm_cmplt_ss(sum, l);
  __m128 target = l;
  if (kUpper) {
    const __m128 h = _mm_set_ss(hi);
    target = pick(clamped, l, h);
    clamped = _mm_or_ps(clamped, _mm_cmpgt_ss(sum, h));
  }
  applied = _mm_cvtss_f32(pick(clamped, target, sum));
  return _mm_cvtss_f32(pick(clamped, _mm_sub_ss(target, old), d));
#else
  const float sum = applied + delta;
  if (sum < lo) {
    delta = lo - applied;
    applied = lo;
  } else if (kUpper && sum > hi) {
    delta = hi - applied;
    applied = hi;
  } else {
    applied = sum;
  }
  return delta;
#endif
}

// A row's solve: the impulse change that cancels the bodies' velocity change along the row
// (against its aim), clamped so the row's total stays within its limits (kUpper: it has an upper
// one, else only its lower), given to both bodies. kTrack: changed gains the change's bits less
// the sign.
template <bool kUpper, bool kUnit, bool kTrack, typename Row, typename Body, typename Prep>
__attribute__((always_inline)) inline void Solve(const Row& r, float& applied, Body* body,
                                                 const Prep* prep, float lo, float hi,
                                                 std::uint32_t& changed) {
  float va, vb;
  const Body& A = body[r.a];
  const Body& B = body[r.b];
  Approach(r.n, r.t1, r.t2, A.dv, A.dw, B.dv, B.dw, va, vb);
  float delta = r.n[3] - applied * r.t1[3];
  delta -= va * r.t2[3];
  delta -= vb * r.t2[3];
  delta = Clamp<kUpper>(applied, delta, lo, hi);
  Give<kUnit>(body, prep, r.a, r.linA, r.angA, delta);
  Give<kUnit>(body, prep, r.b, r.linB, r.angB, delta);
  if (kTrack) changed |= std::bit_cast<std::uint32_t>(delta) << 1;
}

}  // namespace

template <bool kUnit, bool kTrack>
bool ContactSolver::Sweep() {
  Body* body = bodies_.data();
  const Prep* prep = preps_.data();
  const Row* contacts = contacts_.data();
  Row* frictions = frictions_.data();
  float* impulses = impulses_.data();
  const int* order = order_.data();
  const int rows = rows_;
  std::uint32_t changed = 0;  // whether any row's change was other than nothing (a NaN counts)
  for (int k = 0; k < rows; ++k) {
    const int j = order[k];
    Solve<false, kUnit, kTrack>(contacts[j], impulses[j], body, prep, 0.0f, 0.0f, changed);
  }
  // Friction after every contact, bounded by what its contact pushes with now (read from a
  // compact array rather than the contact's own row, which the friction pass would stream again).
  for (int k = 0; k < rows; ++k) {
    const int j = order[k];
    const float push = impulses[j];
    if (push > 0) {
      Row& f = frictions[j];
      Solve<true, kUnit, kTrack>(f, f.applied, body, prep, -(f.friction * push), f.friction * push,
                                 changed);
    }
  }
  return changed != 0;
}

// A row's solve reads and changes only its two bodies, so two rows that share no moving body give
// the same floats in either order. The sweeps work the rows in an order that keeps each body's
// rows in their turn but puts rows of other bodies between one and the next of its bodies, so
// that the processor works several rows at once instead of waiting for each row's change to its
// bodies (a manifold's points share both bodies, and in a crowd the next manifold mostly shares
// one). Within a block of rows, a row's level is one more than the last level of its bodies'
// rows in the block; the block's rows go by level, then as they came. Larger blocks spread a
// sweep's reads further and gain nothing.
void ContactSolver::Schedule() {
  constexpr int kBlock = 64;
  Hold(order_, rows_);
  Hold(marks_, slots_);
  Mark* marks = marks_.data();
  const Row* contacts = contacts_.data();
  int* order = order_.data();
  for (int start = 0; start < rows_; start += kBlock) {
    const int end = std::min(start + kBlock, rows_);
    if (++block_ == 0) {  // wrapped: no mark may seem to be of this block
      for (Mark& m : marks_) m.block = 0;
      block_ = 1;
    }
    int levels[kBlock];
    int first[kBlock + 2] = {};  // by level, then where the level's rows start
    for (int j = start; j < end; ++j) {
      const int a = contacts[j].a, b = contacts[j].b;
      const int la = a != 0 && marks[a].block == block_ ? marks[a].level : 0;
      const int lb = b != 0 && marks[b].block == block_ ? marks[b].level : 0;
      const int level = std::max(la, lb) + 1;
      if (a != 0) marks[a] = {block_, level};
      if (b != 0) marks[b] = {block_, level};
      levels[j - start] = level;
      ++first[level + 1];
    }
    for (int l = 1; l <= kBlock; ++l) first[l + 1] += first[l];
    for (int j = start; j < end; ++j) order[start + first[levels[j - start]]++] = j;
  }
}

template <bool kUnit>
float ContactSolver::Recover() {
  Body* push = pushes_.data();
  const Prep* prep = preps_.data();
  float residual = 0;
  const auto keep = [&residual](float r) { residual = residual > r ? residual : r; };
  for (int k = 0; k < deeps_; ++k) {
    Deep& d = deep_[k];
    const Row& r = contacts_[d.row];
    const Body& A = push[r.a];
    const Body& B = push[r.b];
    float va, vb;
    Approach(r.n, r.t1, r.t2, A.dv, A.dw, B.dv, B.dw, va, vb);
    float delta = d.rhs - d.applied * r.t1[3];
    delta -= va * r.t2[3];
    delta -= vb * r.t2[3];
    const float sum = d.applied + delta;
    if (sum < 0) {
      delta = 0 - d.applied;
      d.applied = 0;
    } else {
      d.applied = sum;
    }
    Give<kUnit>(push, prep, r.a, r.linA, r.angA, delta);
    Give<kUnit>(push, prep, r.b, r.linB, r.angB, delta);
    const float change = static_cast<float>(delta * (1. / r.t2[3]));
    keep(change * change);
    if (d.gap) keep(0);  // a row without a push changes nothing
  }
  return residual;
}

void ContactSolver::WriteBack(const btContactSolverInfo& info) {
  if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
    for (int j = 0; j < rows_; ++j) {
      points_[j]->m_appliedImpulse = impulses_[j];
      points_[j]->m_appliedImpulseLateral1 = frictions_[j].applied;
    }
  }
  const bool split = info.m_splitImpulse;
  const bool pushed = split && deeps_ > 0;
  for (int s = 1; s < slots_; ++s) {
    const Prep& p = preps_[s];
    const Body& d = bodies_[s];
    btRigidBody& rb = *p.rb;
    btVector3 linear, angular;
    Store(linear, (p.own + Load(d.dv)) + p.push);
    Store(angular, (p.spin + Load(d.dw)) + p.turn);
    rb.setLinearVelocity(linear);
    rb.setAngularVelocity(angular);
    if (split) {
      const Body* q = pushed ? &pushes_[s] : nullptr;
      btVector3 move, turn;
      if (q) {
        Store(move, Load(q->dv));
        Store(turn, Load(q->dw));
      }
      if (q && (move[0] != 0.f || move[1] != 0 || move[2] != 0 || turn[0] != 0.f || turn[1] != 0 ||
                turn[2] != 0)) {
        btTransform moved;
        btTransformUtil::integrateTransform(rb.getWorldTransform(), move,
                                            turn * info.m_splitImpulseTurnErp, info.m_timeStep,
                                            moved);
        rb.setWorldTransform(moved);
      } else {
        rb.setWorldTransform(rb.getWorldTransform());
      }
    }
    rb.setCompanionId(-1);
  }
}

}  // namespace engine
