#include "platform/physics/solver.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// A row's solve is the sequential-impulse step: the impulse change that cancels the bodies'
// velocity change along the row (against its bias), clamped so the row's total stays within its
// limits, applied to both bodies. Each sum is taken in the order Bullet's scalar row takes it,
// so the two give the same floats.

#if defined(__SSE2__)

// Bullet's vectors (this build) are only aligned to their floats.
inline __m128 Load(const btVector3& v) {
  return _mm_loadu_ps(v.m_floats);
}
inline void Store(btVector3& v, __m128 x) {
  _mm_storeu_ps(v.m_floats, x);
}

// The row's velocity change: n1.dvA + r1.dwA + n2.dvB + r2.dwB, as the two sums
// (n1.dvA + r1.dwA) and (n2.dvB + r2.dwB), each dot taken x, y, then z.
inline void Approach(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c,
                     float& va, float& vb) {
  const __m128 p0 = _mm_mul_ps(Load(c.m_contactNormal1), Load(a.m_deltaLinearVelocity));
  const __m128 p1 = _mm_mul_ps(Load(c.m_relpos1CrossNormal), Load(a.m_deltaAngularVelocity));
  const __m128 p2 = _mm_mul_ps(Load(c.m_contactNormal2), Load(b.m_deltaLinearVelocity));
  const __m128 p3 = _mm_mul_ps(Load(c.m_relpos2CrossNormal), Load(b.m_deltaAngularVelocity));
  // Transposed: lane i of x, y, z holds the components of product i.
  const __m128 t0 = _mm_unpacklo_ps(p0, p1);  // p0x p1x p0y p1y
  const __m128 t1 = _mm_unpacklo_ps(p2, p3);  // p2x p3x p2y p3y
  const __m128 t2 = _mm_unpackhi_ps(p0, p1);  // p0z p1z . .
  const __m128 t3 = _mm_unpackhi_ps(p2, p3);  // p2z p3z . .
  const __m128 x = _mm_movelh_ps(t0, t1);
  const __m128 y = _mm_movehl_ps(t1, t0);
  const __m128 z = _mm_movelh_ps(t2, t3);
  const __m128 dots = _mm_add_ps(_mm_add_ps(x, y), z);
  const __m128 pairs = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
  va = _mm_cvtss_f32(pairs);
  vb = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));
}

inline void Apply(btSolverBody& s, const btVector3& normal, const btVector3& angular, float d) {
  if (!s.m_originalBody) return;
  const __m128 dv = _mm_set1_ps(d);
  const __m128 lin = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Load(normal), Load(s.m_invMass)), dv),
                                Load(s.m_linearFactor));
  Store(s.m_deltaLinearVelocity, _mm_add_ps(Load(s.m_deltaLinearVelocity), lin));
  const __m128 ang = _mm_mul_ps(Load(angular), _mm_mul_ps(dv, Load(s.m_angularFactor)));
  Store(s.m_deltaAngularVelocity, _mm_add_ps(Load(s.m_deltaAngularVelocity), ang));
}

#else

inline float Dot(const btVector3& a, const btVector3& b) {
  return a.m_floats[0] * b.m_floats[0] + a.m_floats[1] * b.m_floats[1] +
         a.m_floats[2] * b.m_floats[2];
}

inline void Approach(const btSolverBody& a, const btSolverBody& b, const btSolverConstraint& c,
                     float& va, float& vb) {
  va = Dot(c.m_contactNormal1, a.m_deltaLinearVelocity) +
       Dot(c.m_relpos1CrossNormal, a.m_deltaAngularVelocity);
  vb = Dot(c.m_contactNormal2, b.m_deltaLinearVelocity) +
       Dot(c.m_relpos2CrossNormal, b.m_deltaAngularVelocity);
}

inline void Apply(btSolverBody& s, const btVector3& normal, const btVector3& angular, float d) {
  if (!s.m_originalBody) return;
  for (int i = 0; i < 3; ++i) {
    s.m_deltaLinearVelocity.m_floats[i] +=
        normal.m_floats[i] * s.m_invMass.m_floats[i] * d * s.m_linearFactor.m_floats[i];
    s.m_deltaAngularVelocity.m_floats[i] +=
        angular.m_floats[i] * (d * s.m_angularFactor.m_floats[i]);
  }
}

#endif

// Solves one row; kUpper: the row has an upper limit too (friction), else only its lower one
// (a contact, which only pushes). Returns the square of the row's change in Bullet's measure.
template <bool kUpper>
inline float SolveRow(btSolverBody& a, btSolverBody& b, btSolverConstraint& c) {
  float va, vb;
  Approach(a, b, c, va, vb);
  float delta = c.m_rhs - c.m_appliedImpulse * c.m_cfm;
  delta -= va * c.m_jacDiagABInv;
  delta -= vb * c.m_jacDiagABInv;
  const float sum = c.m_appliedImpulse + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kUpper && sum > c.m_upperLimit) {
    delta = c.m_upperLimit - c.m_appliedImpulse;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }
  Apply(a, c.m_contactNormal1, c.m_angularComponentA, delta);
  Apply(b, c.m_contactNormal2, c.m_angularComponentB, delta);
  // The change in impulse over the row's effective mass, worked in double as Bullet does, so
  // an iteration ends the solve early exactly when Bullet's would.
  const float residual = static_cast<float>(delta * (1.0 / c.m_jacDiagABInv));
  return residual * residual;
}

}  // namespace

btScalar ContactSolver::solveGroup(btCollisionObject** bodies, int numBodies,
                                   btPersistentManifold** manifolds, int numManifolds,
                                   btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* draw,
                                   btDispatcher* dispatcher) {
  if (numManifolds < crowd_)
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds,
                                                           numManifolds, constraints,
                                                           numConstraints, info, draw, dispatcher);
  btContactSolverInfo crowd = info;
  crowd.m_numIterations = std::min(info.m_numIterations, 4);
  crowd.m_splitImpulse = false;
  return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
                                                         constraints, numConstraints, crowd, draw,
                                                         dispatcher);
}

btScalar ContactSolver::solveSingleIteration(int iteration, btCollisionObject** bodies,
                                             int numBodies, btPersistentManifold** manifolds,
                                             int numManifolds, btTypedConstraint** constraints,
                                             int numConstraints, const btContactSolverInfo& info,
                                             btIDebugDraw* draw) {
  constexpr int kOwnOrder =
      SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS;
  if (numConstraints > 0 || m_tmpSolverNonContactConstraintPool.size() > 0 ||
      m_tmpSolverContactRollingFrictionConstraintPool.size() > 0 || (info.m_solverMode & kOwnOrder))
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info,
        draw);
  if (iteration >= info.m_numIterations) return 0;

  const int contacts = m_tmpSolverContactConstraintPool.size();
  if (contacts == 0) return 0;
  btSolverBody* pool = &m_tmpSolverBodyPool[0];
  // The largest square of a row's change, kept the way Bullet keeps it (a NaN sticks).
  float residual = 0;
  const auto keep = [&residual](float r) { residual = residual > r ? residual : r; };
  for (int j = 0; j < contacts; ++j) {
    btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
    keep(SolveRow<false>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
  }
  // Friction after every contact, bounded by what its contact pushes with now.
  const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
  for (int j = 0; j < frictions; ++j) {
    btSolverConstraint& c =
        m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
    const float push = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
    if (push > 0) {
      c.m_lowerLimit = -(c.m_friction * push);
      c.m_upperLimit = c.m_friction * push;
      keep(SolveRow<true>(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c));
    }
  }
  return residual;
}

}  // namespace engine
