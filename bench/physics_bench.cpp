// The engine's physics layer against bare Bullet: the same boxes, the same velocities, one
// fixed step each. The engine's step brings Bullet up to date with the scene, steps it, writes
// the placements back and reports new contacts; bare Bullet only steps. Printed after the runs:
// engine step / bare step for each count, the goal being at most 1.2x.
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/physics/box_box.h"

namespace {

using engine::Vec3;
using engine::World;

constexpr float kDt = 0.02f;
constexpr float kSpacing = 2.2f;  // boxes of 2: neighbours meet now and then

struct Placement {
  Vec3 at, velocity;
};

// A square of boxes drifting at small random speeds, the same for both runs.
std::vector<Placement> Layout(int n) {
  std::vector<Placement> out;
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24) - 0.5f;
  };
  for (int i = 0; i < n; ++i)
    out.push_back({{(i % side) * kSpacing, 0, (i / side) * kSpacing}, {next(), 0, next()}});
  return out;
}

// Both steps run the same number of steps for a count, so they cover the same drift: the
// boxes spread apart as time goes on and a step's cost falls with the contacts they make.
void BM_EngineStep(benchmark::State& state) {
  World& w = World::Fresh();
  w.fixedDeltaTime = kDt;
  for (auto& p : Layout(static_cast<int>(state.range(0)))) {
    auto* o = engine::GameObject::Create("box");
    o->transform().SetPosition(p.at);
    o->AddComponent<engine::BoxCollider>()->size = Vec3(2.0f);
    auto* body = o->AddComponent<engine::Rigidbody>();
    body->sleepThreshold = 0;
    body->SetVelocity(p.velocity);
  }
  w.Frame(kDt);
  for (auto _ : state) w.Frame(kDt);
  World::Fresh();
}
BENCHMARK(BM_EngineStep)->Arg(100)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStep)->Arg(1000)->Iterations(400)->Unit(benchmark::kMicrosecond);

void BM_BareBulletStep(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dyn(&dispatcher, &broadphase, &solver, &config);
  dyn.setGravity(btVector3(0, 0, 0));
  btBoxShape shape(btVector3(1, 1, 1));
  btVector3 inertia;
  shape.calculateLocalInertia(1, inertia);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (auto& p : Layout(static_cast<int>(state.range(0)))) {
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &shape, inertia);
    info.m_startWorldTransform.setOrigin(btVector3(p.at.x, p.at.y, p.at.z));
    auto body = std::make_unique<btRigidBody>(info);
    body->setLinearVelocity(btVector3(p.velocity.x, p.velocity.y, p.velocity.z));
    body->setActivationState(DISABLE_DEACTIVATION);
    dyn.addRigidBody(body.get());
    bodies.push_back(std::move(body));
  }
  dyn.stepSimulation(kDt, 0, kDt);
  for (auto _ : state) dyn.stepSimulation(kDt, 0, kDt);
  for (auto& b : bodies) dyn.removeRigidBody(b.get());
}
BENCHMARK(BM_BareBulletStep)->Arg(100)->Iterations(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(1000)->Iterations(400)->Unit(benchmark::kMicrosecond);

// Pairs of car-sized boxes as a crowd has them: upright, turned any way, some rolled a little,
// most near enough to touch (about three in five overlap).
struct BoxPair {
  btTransform a, b;
};
const std::vector<BoxPair>& CarPairs() {
  static const std::vector<BoxPair> pairs = [] {
    std::vector<BoxPair> out;
    engine::Random::InitState(3);
    auto r = [] { return engine::Random::Range(-1.0f, 1.0f); };
    for (int i = 0; i < 4000; ++i) {
      btQuaternion qa(btVector3(0, 1, 0), r() * SIMD_PI), qb(btVector3(0, 1, 0), r() * SIMD_PI);
      if (i % 4 == 0) qb *= btQuaternion(btVector3(1, 0, 0), r() * 0.05f);
      out.push_back({btTransform(qa, btVector3(0, 0, 0)),
                     btTransform(qb, btVector3(r() * 3.5f, r() * 0.05f, r() * 4.5f))});
    }
    return out;
  }();
  return pairs;
}
const btVector3 kCarHalf(1, 0.75f, 2);

// Our box-box contacts (platform/physics/box_box.h) against Bullet's box-box detector on the
// same pairs; "points" counts the contacts each finds.
void BM_BoxBoxContacts(benchmark::State& state) {
  long points = 0;
  engine::BoxContact out[4];
  for (auto _ : state)
    for (const BoxPair& p : CarPairs())
      points += engine::BoxBoxContacts(kCarHalf, p.a, kCarHalf, p.b, out);
  state.counters["points"] = static_cast<double>(points) / state.iterations();
}
BENCHMARK(BM_BoxBoxContacts)->Unit(benchmark::kMicrosecond);

void BM_BulletBoxBox(benchmark::State& state) {
  struct Count : btDiscreteCollisionDetectorInterface::Result {
    long points = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++points; }
  } count;
  btBoxShape box(kCarHalf);
  for (auto _ : state)
    for (const BoxPair& p : CarPairs()) {
      btBoxBoxDetector detector(&box, &box);
      btDiscreteCollisionDetectorInterface::ClosestPointInput in;
      in.m_transformA = p.a;
      in.m_transformB = p.b;
      detector.getClosestPoints(in, count, nullptr);
    }
  state.counters["points"] = static_cast<double>(count.points) / state.iterations();
}
BENCHMARK(BM_BulletBoxBox)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  std::printf("\n");
  k.PrintRatios({"100", "1000"}, "BM_EngineStep/", "BM_BareBulletStep/",
                " bodies: engine step / bare Bullet step");
  double ours = k.Time("BM_BoxBoxContacts"), bullet = k.Time("BM_BulletBoxBox");
  if (ours > 0 && bullet > 0)
    std::printf("car pairs: our box-box contacts / Bullet's box-box = %.2fx\n", ours / bullet);
  benchmark::Shutdown();
  return 0;
}
