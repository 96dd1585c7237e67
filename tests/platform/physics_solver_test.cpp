#include "platform/physics/solver.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A bare Bullet world of a ground slab and a heap of boxes and balls dropped onto it, stepped
// with the solver it is given.
struct Heap {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  std::unique_ptr<btConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  btBoxShape ground{btVector3(30, 1, 30)};
  btBoxShape box{btVector3(0.9f, 0.6f, 2.0f)};
  btSphereShape ball{0.7f};
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btRigidBody* sweeper = nullptr;  // the kinematic box, if any

  // held: some boxes turn only about the up axis, one moves and turns at half the rate, and a
  // kinematic box sweeps through the heap.
  Heap(std::unique_ptr<btConstraintSolver> s, int iterations, bool split, float rolling,
       bool held = false) {
    solver = std::move(s);
    world =
        std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &config);
    world->getSolverInfo().m_numIterations = iterations;
    world->getSolverInfo().m_splitImpulse = split;
    world->getSolverInfo().m_minimumSolverBatchSize = 1;
    Add(&ground, 0, btVector3(0, -1, 0), btVector3(0, 0, 0), 0);
    // Rows of boxes, slightly overlapping and tilted, driving into one another, a ball on top
    // of every third: a pile of many contacts that pushes, spins and settles.
    for (int i = 0; i < 24; ++i) {
      const float x = static_cast<float>(i % 6) * 1.7f - 4.0f;
      const float z = static_cast<float>(i / 6) * 3.8f - 6.0f;
      Add(&box, 1200, btVector3(x, 0.7f + 0.05f * static_cast<float>(i % 3), z),
          btVector3(-x, 0, -z * 0.5f), 0);
      if (i % 3 == 0) Add(&ball, 40, btVector3(x, 2.2f, z), btVector3(0, -2, 0), rolling);
    }
    if (held) {
      for (size_t i = 1; i < bodies.size(); i += 4) bodies[i]->setAngularFactor(btVector3(0, 1, 0));
      bodies[3]->setLinearFactor(btVector3(1, 0.5f, 1));
      bodies[3]->setAngularFactor(btVector3(0.5f, 0.5f, 0.5f));
      Add(&box, 0, btVector3(-8, 0.7f, 0), btVector3(0, 0, 0), 0);
      sweeper = bodies.back().get();
      sweeper->setCollisionFlags(sweeper->getCollisionFlags() |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
      sweeper->setActivationState(DISABLE_DEACTIVATION);
    }
    // Two bodies off the slab that touch nothing, spun and pushed every step: one left to the
    // solver's own integration, one with gyroscopic forces (left to Bullet's).
    Add(&box, 800, btVector3(60, 5, 0), btVector3(1, 4, 0), 0);
    bodies.back()->setFlags(0);
    Add(&box, 800, btVector3(-60, 5, 0), btVector3(-1, 4, 0), 0);
  }

  void Step() {
    if (sweeper) {
      btTransform t;
      sweeper->getMotionState()->getWorldTransform(t);
      t.setOrigin(t.getOrigin() + btVector3(0.1f, 0, 0.02f));
      sweeper->getMotionState()->setWorldTransform(t);
    }
    for (size_t i = bodies.size() - 2; i < bodies.size(); ++i) {
      bodies[i]->activate();
      bodies[i]->applyTorque(btVector3(300, -200, 900));
      bodies[i]->applyCentralForce(btVector3(0, 0, 2000));
    }
    world->stepSimulation(1.0f / 60, 0);
  }

  void Add(btCollisionShape* shape, float mass, btVector3 at, btVector3 velocity, float rolling) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    const btQuaternion tilt(btVector3(0.3f, 1, 0.2f).normalized(), 0.04f * at.x());
    motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(tilt, at)));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
    info.m_friction = 0.8f;
    info.m_restitution = 0.2f;
    info.m_rollingFriction = rolling;
    info.m_angularDamping = 0.1f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setLinearVelocity(velocity);
    world->addRigidBody(bodies.back().get());
  }

  ~Heap() {
    for (auto& b : bodies) world->removeRigidBody(b.get());
  }
};

// Our solver works its rows in Bullet's order with its float operations: the heap comes out
// where Bullet's own solver puts it, with a crowd's settings and the full solve's, with islands
// our code leaves to Bullet (rolling friction on the balls, mixed with plain contacts), with
// bodies held to some axes and a kinematic one pushing through, and so do bodies that touch
// nothing.
TEST(ContactSolverTest, HeapComesOutAsWithBulletsSolver) {
  struct Case {
    std::string name;
    int iterations;
    bool split;
    float rolling;
    int crowd;  // our solver's crowd size; the bare one is given the crowd's settings itself
    bool held = false;
  };
  const Case cases[] = {
      {"full solve", 10, true, 0, INT_MAX},
      {"crowd", 4, false, 0, 1},
      {"rolling friction", 10, true, 0.05f, INT_MAX},
      {"held and kinematic bodies", 10, true, 0, INT_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Heap bullet(std::make_unique<btSequentialImpulseConstraintSolver>(), c.iterations, c.split,
                c.rolling, c.held);
    // The crowd path lowers a 10-iteration solve to 4 without a split pass itself.
    Heap ours(std::make_unique<engine::ContactSolver>(c.crowd), c.crowd == 1 ? 10 : c.iterations,
              c.crowd == 1 ? true : c.split, c.rolling, c.held);
    int touching = 0;
    for (int step = 0; step < 120; ++step) {
      bullet.Step();
      ours.Step();
    }
    for (int i = 0; i < bullet.dispatcher.getNumManifolds(); ++i)
      touching += bullet.dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    EXPECT_GT(touching, 40);  // it is a heap
    for (size_t i = 0; i < bullet.bodies.size(); ++i) {
      const btRigidBody& a = *bullet.bodies[i];
      const btRigidBody& b = *ours.bodies[i];
      EXPECT_LT((a.getWorldTransform().getOrigin() - b.getWorldTransform().getOrigin()).length(),
                1e-4f)
          << "body " << i;
      EXPECT_LT((a.getLinearVelocity() - b.getLinearVelocity()).length(), 1e-3f) << "body " << i;
      EXPECT_LT((a.getAngularVelocity() - b.getAngularVelocity()).length(), 1e-3f) << "body " << i;
    }
  }
}

}  // namespace
