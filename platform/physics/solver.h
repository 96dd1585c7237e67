#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <cstdint>
#include <vector>

namespace engine {

// Bullet's sequential-impulse solver, with islands of plain contacts solved wholly by our own
// code (four lanes at a time where the machine has them), and crowds solved more cheaply.
//
// An island of many touching bodies (a crowd of cars piled round the player) is solved in fewer
// iterations, its overlaps pushed apart within the solve rather than by a second pass; islands
// of a few bodies, as the game's fights make, keep the full solve.
//
// An island of plain contacts only is solved in our own compact bodies and rows (two cache lines
// a row, the velocity changes of two bodies in one), with Bullet's formulas and float operations
// in Bullet's order, so it comes out as Bullet's own solve would. An island with anything else
// (joints, rolling or anisotropic friction, contacts with their own stiffness, other friction
// modes, a shuffled or interleaved order) goes to Bullet's solve as it is.
class ContactSolver : public btSequentialImpulseConstraintSolver {
 public:
  static constexpr int kCrowd = 48;  // contact manifolds in one island

  // crowd: the number of contact manifolds from which an island is solved as a crowd.
  explicit ContactSolver(int crowd = kCrowd);
  ~ContactSolver() override;

  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                      int numManifolds, btTypedConstraint** constraints, int numConstraints,
                      const btContactSolverInfo& info, btIDebugDraw* draw,
                      btDispatcher* dispatcher) override;

 private:
  // An island of bodies that touch nothing: each gains its step's forces, as Bullet's solve of
  // it would give them, without the solve. False (nothing done) for bodies it does not cover
  // (kinematic, not rigid, gyroscopic forces on).
  bool MoveFree(btCollisionObject** bodies, int numBodies, const btContactSolverInfo& info);

  // The whole solve of an island of plain contacts by our code; false (nothing done) for an
  // island it does not cover.
  bool SolvePlain(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                  int numManifolds, const btContactSolverInfo& info);
  // The slot of a body in our solve (made on first sight), 0 for one that does not move.
  int Slot(btCollisionObject& o, float dt);
  // A manifold's rows in our solve; false for one it does not cover (its island is then left to
  // Bullet's). Rows: those of a manifold whose bodies are in slots a and b; kA, kB: that body
  // moves (is not the fixed slot); kUnit: both bodies' linear and angular factors are one.
  bool Plain(btPersistentManifold& manifold, const btContactSolverInfo& info);
  static bool Plain(const btManifoldPoint& cp);
  template <bool kA, bool kB, bool kUnit>
  bool Rows(btPersistentManifold& manifold, int a, int b, const btContactSolverInfo& info);
  // One iteration over our rows; kTrack: returns false when it changed nothing.
  template <bool kUnit, bool kTrack>
  bool Sweep();
  // The order the sweeps work the rows in.
  void Schedule();
  template <bool kUnit>
  float Recover();  // one iteration of pushing deep overlaps apart
  void WriteBack(const btContactSolverInfo& info);

  struct Body;  // what the iterations change of a body
  struct Prep;  // what the setup reads of it
  struct Row;   // a contact's or friction's row
  struct Deep;  // a contact row's push out of a deep overlap

  int crowd_;
  bool unit_ = false;

  // Our solve's state, kept from island to island so it rarely grows; counts say what is used.
  std::vector<Body> bodies_;  // slot 0: the fixed body
  std::vector<Prep> preps_;
  std::vector<Body> pushes_;  // push and turn velocities, with deep overlaps only
  std::vector<Row> contacts_;
  std::vector<Row> frictions_;  // frictions_[i] belongs to contacts_[i]
  std::vector<btManifoldPoint*> points_;
  std::vector<float> impulses_;  // impulses_[i]: contacts_[i]'s impulse so far
  std::vector<int> order_;       // the rows in the order the sweeps work them
  struct Mark {                  // the level of a body's last row in the block being ordered
    std::uint32_t block;
    int level;
  };
  std::vector<Mark> marks_;  // by slot
  std::uint32_t block_ = 0;  // the block being ordered, as marks_ name it
  std::vector<Deep> deep_;
  int slots_ = 0, rows_ = 0, deeps_ = 0;
  int room_ = 0;  // rows the row buffers hold
};

}  // namespace engine
