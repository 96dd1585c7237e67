// The contact solver on its own: a heap of car-sized boxes on a slab, stepped in bare Bullet with
// Bullet's sequential-impulse solver and with ours (ContactSolver), which gives the same floats,
// so both runs step the same heap through the same states. Both solve every island as the game
// solves a crowd (4 iterations, no split-impulse pass). Printed after the runs: our step / Bullet's
// step for each count.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/physics/solver.h"

namespace {

constexpr float kDt = 1.0f / 60;

void Heap(benchmark::State& state, bool ours) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  std::unique_ptr<btConstraintSolver> solver;
  if (ours)
    solver = std::make_unique<engine::ContactSolver>(INT_MAX);
  else
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  btDiscreteDynamicsWorld dyn(&dispatcher, &broadphase, solver.get(), &config);
  dyn.getSolverInfo().m_numIterations = 4;
  dyn.getSolverInfo().m_splitImpulse = false;
  dyn.getSolverInfo().m_minimumSolverBatchSize = 1;
  btBoxShape slab(btVector3(200, 1, 200));
  btBoxShape car(btVector3(0.9f, 0.6f, 2.0f));
  btVector3 inertia;
  car.calculateLocalInertia(1200, inertia);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btRigidBody::btRigidBodyConstructionInfo ground(0, nullptr, &slab);
  ground.m_startWorldTransform.setOrigin(btVector3(0, -1, 0));
  bodies.push_back(std::make_unique<btRigidBody>(ground));
  dyn.addRigidBody(bodies.back().get());
  // Cars in two loose layers, a little tilted, driving in towards the middle: they pile up.
  const int n = static_cast<int>(state.range(0));
  const int side = 10;
  for (int i = 0; i < n; ++i) {
    const int layer = i / (side * side * 2);
    const int k = i % (side * side * 2);
    const float x = static_cast<float>(k % (side * 2)) * 1.9f - 19.0f;
    const float z = static_cast<float>(k / (side * 2)) * 4.1f - 20.0f + 0.3f * layer;
    btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, &car, inertia);
    info.m_startWorldTransform.setRotation(btQuaternion(btVector3(0, 1, 0), 0.05f * (i % 7)));
    info.m_startWorldTransform.setOrigin(btVector3(x, 0.65f + 1.3f * layer, z));
    info.m_friction = 0.8f;
    auto body = std::make_unique<btRigidBody>(info);
    body->setLinearVelocity(btVector3(-x * 0.3f, 0, -z * 0.3f));
    body->setActivationState(DISABLE_DEACTIVATION);
    dyn.addRigidBody(body.get());
    bodies.push_back(std::move(body));
  }
  for (auto _ : state) dyn.stepSimulation(kDt, 0, kDt);
  state.counters["manifolds"] = dispatcher.getNumManifolds();
  for (auto& b : bodies) dyn.removeRigidBody(b.get());
}

void BM_HeapBullet(benchmark::State& state) {
  Heap(state, false);
}
void BM_HeapOurs(benchmark::State& state) {
  Heap(state, true);
}
BENCHMARK(BM_HeapBullet)->Arg(100)->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeapOurs)->Arg(100)->Arg(1000)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  std::printf("\n");
  k.PrintRatios({"100", "1000"}, "BM_HeapOurs/", "BM_HeapBullet/",
                " cars: our solver's step / Bullet's");
  benchmark::Shutdown();
  return 0;
}
