#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <vector>

namespace engine {

// Bullet's sequential-impulse solver, with the contact and friction rows of plain contacts set up
// and solved by our own code (four lanes at a time where the machine has them), and crowds
// solved more cheaply.
//
// An island of many touching bodies (a crowd of cars piled round the player) is solved in fewer
// iterations, its overlaps pushed apart within the solve rather than by a second pass; islands
// of a few bodies, as the game's fights make, keep the full solve.
//
// The rows are made and worked in Bullet's order and with its float operations in its order, so a
// step comes out as Bullet's own would; what our code does not cover (joints, rolling or
// anisotropic friction, contacts with their own stiffness, other friction modes, a shuffled or
// interleaved order) goes to Bullet's.
class ContactSolver : public btSequentialImpulseConstraintSolver {
 public:
  static constexpr int kCrowd = 48;  // contact manifolds in one island

  // crowd: the number of contact manifolds from which an island is solved as a crowd.
  explicit ContactSolver(int crowd = kCrowd) : crowd_(crowd) {}

  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                      int numManifolds, btTypedConstraint** constraints, int numConstraints,
                      const btContactSolverInfo& info, btIDebugDraw* draw,
                      btDispatcher* dispatcher) override;

 protected:
  void convertContacts(btPersistentManifold** manifolds, int numManifolds,
                       const btContactSolverInfo& info) override;
  btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                btPersistentManifold** manifolds, int numManifolds,
                                btTypedConstraint** constraints, int numConstraints,
                                const btContactSolverInfo& info, btIDebugDraw* draw) override;

 private:
  // An island of bodies that touch nothing: each gains its step's forces, as Bullet's solve of
  // it would give them, without the solve. False (nothing done) for bodies it does not cover
  // (kinematic, not rigid, gyroscopic forces on).
  bool MoveFree(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info);
  // A manifold's rows made by our code; false (nothing made) for one it does not cover.
  bool ConvertPlain(btPersistentManifold& manifold, const btContactSolverInfo& info);

  // One iteration over the rows; kUnit: every body's linear and angular factors are one.
  template <bool kUnit>
  float Iterate();

  int crowd_;
  std::vector<double> inverse_;  // each row's reciprocal diagonal (contacts, then friction)
  bool unit_ = false;
};

}  // namespace engine
