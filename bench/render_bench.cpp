// Cost of drawing the fight: the GL backend renders offscreen at 1280x720 on whatever context
// EGL gives without a display (Mesa's software renderer on the build machine). Cars of seven
// parts each (body, cabin, four wheels, a gun) chase the player on an arena with buildings, 300
// glowing shots fly, and a few explosions burn. Each run reports draw calls per frame; the
// engine frame (AI, physics) and the render frame are timed apart and together. The baseline is
// the same arena with no cars and no shots.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/ratio_reporter.h"
#include "platform/camera_fx.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "render/headless_gl.h"
#include "render/renderer.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using engine::World;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWidth = 1280, kHeight = 720;

engine::MeshRenderer* Part(GameObject* parent, PrimitiveShape shape, Vec3 at, Vec3 scale,
                           Color color) {
  auto* o = GameObject::Create("Part", parent ? &parent->transform() : nullptr);
  o->transform().localPosition = at;
  o->transform().localScale = scale;
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->meshData = engine::PrimitiveMesh(shape);
  r->material.baseColor = color;
  return r;
}

// A shot flying straight on, wrapped round the arena.
class Shot : public engine::Component {
 public:
  Vec3 velocity{0, 0, 40};
  void OnUpdate() override {
    Vec3 p = transform().position() + velocity * World::Get().deltaTime();
    if (std::fabs(p.z) > 120) p.z = -std::copysign(119.0f, p.z);
    transform().SetPosition(p);
  }
};

void Build(int cars, int shots) {
  World& w = World::Fresh();
  w.SetPrefs(std::make_shared<engine::MemoryPrefsStore>());
  engine::Random::InitState(7);
  auto* sun = GameObject::Create("Sun");
  sun->transform().SetEulerAngles({55, 30, 0});
  sun->AddComponent<engine::DirectionalLight>();
  sun->AddComponent<engine::AmbientLight>();
  // The ground only takes shadows: casting them on itself would fill the whole shadow map.
  Part(nullptr, PrimitiveShape::Plane, {0, 0, 0}, {300, 1, 300}, {0.3f, 0.32f, 0.3f, 1})
      ->material.castShadows = false;
  // What the cars' wheels stand on, so they stay at the height they are drawn at.
  auto* road = GameObject::Create("Road");
  road->transform().SetPosition({0, -1.55f, 0});
  road->AddComponent<engine::BoxCollider>()->size = {300, 1, 300};
  for (int i = 0; i < 16; ++i) {
    float a = i * 0.3927f;
    Part(nullptr, PrimitiveShape::Box, {std::cos(a) * 90, 8, std::sin(a) * 90}, {14, 16, 14},
         {0.6f, 0.58f, 0.55f, 1});
  }

  auto* player = GameObject::Create("Player");
  player->tag = "Player";
  player->AddComponent<engine::Rigidbody>()->mass = 1000;
  player->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
  Part(player, PrimitiveShape::Box, {0, 0.6f, 0}, {2, 0.8f, 4}, {0.1f, 0.7f, 0.2f, 1});
  auto* rig = GameObject::Create("CameraRig");
  rig->AddComponent<engine::VehicleCamera>()->targetTag = "Player";

  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cars))));
  for (int i = 0; i < cars; ++i) {
    auto* car = GameObject::Create("Enemy Car");
    car->tag = "Enemy";
    Vec3 at{(i % side) * 8.0f - side * 4.0f, 0, (i / side) * 8.0f + 12};
    car->transform().SetPosition(at);
    car->AddComponent<engine::Rigidbody>()->mass = 1000;
    car->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
    car->AddComponent<engine::ArcadeCar>()->maxSpeed = 10;
    auto* ai = car->AddComponent<engine::AIDriver>();
    ai->targetTag = "Player";
    ai->detectionRange = 1e6f;
    Color paint{0.5f + 0.5f * std::sin(i * 1.3f), 0.2f, 0.5f + 0.5f * std::cos(i * 0.7f), 1};
    Part(car, PrimitiveShape::Box, {0, 0.7f, 0}, {2, 0.7f, 4}, paint);
    Part(car, PrimitiveShape::Box, {0, 1.3f, -0.3f}, {1.6f, 0.6f, 2}, {0.2f, 0.25f, 0.3f, 1});
    for (int k = 0; k < 4; ++k) {
      auto* wheel =
          Part(car, PrimitiveShape::Cylinder, {k % 2 ? 1.0f : -1.0f, 0.4f, k < 2 ? 1.3f : -1.3f},
               {0.8f, 0.3f, 0.8f}, {0.08f, 0.08f, 0.08f, 1});
      wheel->transform().localRotation = engine::AngleAxis(90, {0, 0, 1});
    }
    Part(car, PrimitiveShape::Cylinder, {0, 1.8f, 0.5f}, {0.2f, 1.2f, 0.2f}, {0.3f, 0.3f, 0.3f, 1})
        ->transform()
        .localRotation = engine::AngleAxis(90, {1, 0, 0});
  }
  for (int i = 0; i < shots; ++i) {
    auto* s =
        Part(nullptr, PrimitiveShape::Sphere,
             {engine::Random::Range(-40.0f, 40.0f), 1.0f, engine::Random::Range(-100.0f, 100.0f)},
             Vec3(0.3f), {1, 0.7f, 0.2f, 1});
    s->material.emissive = {1, 0.6f, 0.1f, 1};
    s->material.castShadows = false;
    s->gameObject().AddComponent<Shot>();
  }
  for (int i = 0; i < 4; ++i) {
    auto* fx = GameObject::Create("Explosion");
    fx->transform().SetPosition({i * 10.0f - 15, 1, 30});
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    ps->loop = true;
    ps->look.rate = 150;
    ps->look.burst = 0;
    ps->look.startSize = 1.5f;
    ps->Play();
  }
  w.Frame(kStep);
}

render::HeadlessGl* Context() {
  static std::string why;
  static auto gl = render::HeadlessGl::Create(why);
  if (!gl) std::fprintf(stderr, "no OpenGL context: %s\n", why.c_str());
  return gl.get();
}

// Cars, shots, shadows from the arguments; blurFocus below 100 adds the camera blur at that focus
// size (9 is the narrowest, held NOS).
void Fight(benchmark::State& state, float blurFocus) {
  if (!Context()) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  std::string why;
  render::RendererOptions options;
  options.shadows = state.range(2) != 0;
  auto r = render::Renderer::Create(why, options);
  if (!r) {
    state.SkipWithError(why.c_str());
    return;
  }
  Build(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  World& w = World::Get();
  if (blurFocus < 100)
    GameObject::Find("CameraRig")->AddComponent<engine::CameraBlur>()->focusSize = blurFocus;
  double engineSeconds = 0, renderSeconds = 0;
  int calls = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    w.Frame(kStep);
    auto t1 = std::chrono::steady_clock::now();
    r->BeginFrame(kWidth, kHeight);
    r->DrawWorld(w);
    r->canvas().Fill(20, 20, 300, 24, {30, 30, 30, 200});
    r->EndFrame();
    glFinish();  // the frame is only drawn once the driver is done with it
    auto t2 = std::chrono::steady_clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    renderSeconds += std::chrono::duration<double>(t2 - t1).count();
    calls = r->stats().drawCalls;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["draw_calls"] = calls;
  state.counters["engine_ms"] = engineSeconds / n * 1e3;
  state.counters["render_ms"] = renderSeconds / n * 1e3;
  state.counters["instances"] = r->stats().meshInstances;
  r.reset();
  World::Fresh();
}

void BM_FightFrame(benchmark::State& state) {
  Fight(state, 100);
}
BENCHMARK(BM_FightFrame)
    ->Args({0, 0, 1})
    ->Args({10, 300, 1})
    ->Args({100, 300, 1})
    ->Args({1000, 300, 1})
    ->Args({100, 300, 0})
    ->Iterations(120)
    ->Unit(benchmark::kMillisecond);

// The same fight while the player holds NOS: the camera blur at its narrowest focus.
void BM_NosFightFrame(benchmark::State& state) {
  Fight(state, 9);
}
BENCHMARK(BM_NosFightFrame)->Args({100, 300, 1})->Iterations(120)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  if (auto* gl = Context()) std::printf("\nGL: %s\n", gl->Describe().c_str());
  double base = k.Time("BM_FightFrame/0/0/1");
  for (const char* cars : {"10", "100", "1000"}) {
    std::string name = std::string("BM_FightFrame/") + cars + "/300/1";
    double t = k.Time(name);
    if (t <= 0) continue;
    std::printf("%s cars + 300 shots: %.1f ms a frame (%.0f frames/s), %.1fx the empty arena\n",
                cars, t, 1e3 / t, base > 0 ? t / base : 0.0);
  }
  if (double with = k.Time("BM_FightFrame/100/300/1"), without = k.Time("BM_FightFrame/100/300/0");
      with > 0 && without > 0)
    std::printf("100 cars with shadows / without = %.2fx\n", with / without);
  if (double sharp = k.Time("BM_FightFrame/100/300/1"),
      blurred = k.Time("BM_NosFightFrame/100/300/1");
      sharp > 0 && blurred > 0)
    std::printf("100 cars with the NOS blur / without = %.2fx\n", blurred / sharp);
  benchmark::Shutdown();
  return 0;
}
