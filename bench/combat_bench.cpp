// Cost of one headless combat frame: enemy cars driven by their AI around an armed player, with
// 300 (or no) projectiles of the player's in flight whose hits run the game's damage hooks (damage
// numbers, health bar). Physics steps, AI, triggers and hooks all count. Levels grow with the
// number of cars at the same density, as a bigger level would. Printed after the runs: frames per
// second at 100 cars, and how the frame grows from 100 to 1,000 cars next to a linear growth.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "actors/enemy_dead_ai.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/prefabs_container.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"

// Every heap allocation of the program is counted, so a benchmark can say how many a frame makes.
namespace {
std::atomic<long> allocations{0};
}  // namespace

// These are the program's own new and delete, so malloc and free do pair up here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using engine::GameObject;
using engine::Vec3;
using engine::World;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kSpacing = 12.0f;  // world units of level per car along each side

struct Level {
  engine::WeaponLauncher* gun = nullptr;
  std::vector<engine::Ref<GameObject>> cars;
  std::vector<engine::Ref<GameObject>> shots;
};

Level Build(int cars) {
  World& w = World::Fresh();
  w.SetPrefs(std::make_shared<engine::MemoryPrefsStore>());
  engine::Random::InitState(7);
  Level level;

  auto* shared = GameObject::Create("GameObjectsContainer");
  auto* registry = shared->AddComponent<game::GameObjectsContainer>();
  shared->AddComponent<game::GameStateHandler>();
  registry->prefabsContainer = std::make_shared<game::PrefabsContainer>();
  auto* hud = GameObject::Create("HUD");
  hud->AddComponent<engine::Canvas>();
  registry->ui.healthSlider =
      GameObject::Create("HealthSlider", &hud->transform())->AddComponent<engine::Slider>();
  for (int i = 0; i < 3; ++i) {
    auto* n = GameObject::Create("DamageValue", &hud->transform());
    n->AddComponent<engine::ParticleSystem>();
    registry->ui.damageValueParticles.push_back(n);
  }
  auto* rig = GameObject::Create("CameraRig");
  auto* cam = rig->AddComponent<engine::VehicleCamera>();
  cam->targetTag = game::Constants::playerTag;
  registry->mainCameraRccScript = cam;

  auto* player = GameObject::Create("Player");
  player->tag = game::Constants::playerTag;
  player->AddComponent<engine::Rigidbody>()->mass = 1000;
  player->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
  auto* hp = player->AddComponent<engine::Damage>();
  hp->hitPoints = hp->maxHitPoints = 1'000'000'000;
  player->AddComponent<game::PlayerDead>();
  registry->player = player;
  auto* gun =
      GameObject::Create("Gun", &player->transform())->AddComponent<engine::WeaponLauncher>();
  gun->targetTags = {game::Constants::enemyTag};
  gun->damage = 1;
  gun->fireRate = 0;  // the benchmark keeps the count in flight itself
  gun->range = 1e6f;
  level.gun = gun;

  GameObject::Create("GameController")->AddComponent<game::GameController>();
  // The road the cars' wheels stand on.
  auto* road = GameObject::Create("Road");
  road->transform().SetPosition({0, -1.55f, 0});
  road->AddComponent<engine::BoxCollider>()->size = {2000, 1, 2000};

  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cars))));
  const float half = side * kSpacing * 0.5f;
  for (int i = 0; i < cars; ++i) {
    auto* car = GameObject::Create("Enemy Car");
    car->tag = game::Constants::enemyTag;
    Vec3 at{(i % side) * kSpacing - half, 0, (i / side) * kSpacing - half};
    if (glm::length(at) < 15) at.x += 30;  // not on top of the player
    car->transform().SetPosition(at);
    car->AddComponent<engine::Rigidbody>()->mass = 1000;
    car->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
    auto* d = car->AddComponent<engine::Damage>();
    d->hitPoints = d->maxHitPoints = 1'000'000'000;
    car->AddComponent<game::EnemyDeadAI>();
    car->AddComponent<engine::ArcadeCar>()->maxSpeed = 15;
    auto* ai = car->AddComponent<engine::AIDriver>();
    ai->targetTag = game::Constants::playerTag;
    ai->detectionRange = 1e6f;
    level.cars.push_back(car);
  }
  w.Frame(kStep);  // first-run calls out of the way
  return level;
}

// Keeps `shots` of the player's projectiles in flight, each at a random car. A shot that is
// done is switched off until a launch takes it again.
void TopUp(Level& level, int shots) {
  std::erase_if(level.shots,
                [](const engine::Ref<GameObject>& s) { return !s || !s->activeSelf(); });
  while (static_cast<int>(level.shots.size()) < shots) {
    auto& car = level.cars[engine::Random::Range(0, static_cast<int>(level.cars.size()))];
    if (!level.gun->LaunchAt(car->transform().position())) break;
    level.shots.push_back(level.gun->lastShot());
  }
}

void BM_CombatFrame(benchmark::State& state) {
  Level level = Build(static_cast<int>(state.range(0)));
  const int shots = static_cast<int>(state.range(1));
  for (int i = 0; i < 120; ++i) {  // let the cars close in and the hits start
    TopUp(level, shots);
    World::Get().Frame(kStep);
  }
  long hitsBefore = level.gun->shotsFired();
  for (auto _ : state) {
    TopUp(level, shots);
    World::Get().Frame(kStep);
  }
  state.counters["shots/frame"] = benchmark::Counter(
      static_cast<double>(level.gun->shotsFired() - hitsBefore) / state.iterations());
  World::Fresh();
}
// {cars, shots in flight}; the runs without shots show how the cars alone grow. The cars close in
// on the player as game time goes on, so every run covers the same 10 s of play.
BENCHMARK(BM_CombatFrame)
    ->Iterations(600)
    ->Args({100, 300})
    ->Args({1000, 300})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Unit(benchmark::kMicrosecond);

// A steady frame: 100 cars driving and pushing one another, nothing spawned, nothing dying.
// Reports the heap allocations a frame makes; the goal is none.
void BM_SteadyFrameAllocations(benchmark::State& state) {
  Build(100);
  for (int i = 0; i < 1200; ++i) World::Get().Frame(kStep);
  long inFrames = 0;  // counted around each frame only, not the library's own bookkeeping
  for (auto _ : state) {
    long before = allocations.load();
    World::Get().Frame(kStep);
    inFrames += allocations.load() - before;
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(inFrames) / state.iterations());
  World::Fresh();
}
BENCHMARK(BM_SteadyFrameAllocations)->Iterations(600)->Unit(benchmark::kMicrosecond);

// The same frame with no cars and no shots: the engine's fixed cost, as a baseline.
void BM_EmptyCombatFrame(benchmark::State& state) {
  Build(0);
  for (auto _ : state) World::Get().Frame(kStep);
  World::Fresh();
}
BENCHMARK(BM_EmptyCombatFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  auto t = [&](const char* n) { return k.Time(n); };
  double small = t("BM_CombatFrame/100/300"), large = t("BM_CombatFrame/1000/300");
  double carsSmall = t("BM_CombatFrame/100/0"), carsLarge = t("BM_CombatFrame/1000/0");
  double empty = t("BM_EmptyCombatFrame");
  // Times are in microseconds, the unit the benchmarks report in.
  if (small > 0)
    std::printf("\n100 cars + 300 shots: %.0f frames/s (frame / empty frame = %.0fx)\n",
                1e6 / small, empty > 0 ? small / empty : 0.0);
  if (small > 0 && large > 0)
    std::printf("1,000 cars + 300 shots / 100 cars + 300 shots = %.2fx\n", large / small);
  if (carsSmall > 0 && carsLarge > 0)
    std::printf("1,000 cars / 100 cars, no shots = %.2fx (linear growth: 10x)\n",
                carsLarge / carsSmall);
  auto allocs = k.counters.find("BM_SteadyFrameAllocations.allocs/frame");
  if (allocs != k.counters.end())
    std::printf("heap allocations in a steady frame of 100 cars: %.2f\n", allocs->second);
  benchmark::Shutdown();
  return 0;
}
