// Engine overhead: a frame of a scene whose 1,000 components do nothing, next to 1,000 bare
// virtual calls; and resuming 10,000 sequences that each wait for the next frame, next to the
// same frame with no sequences. Ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::World;

constexpr int kComponents = 1000;
constexpr int kSequences = 10000;

class Idle : public Component {
 public:
  void OnUpdate() override {}
};

struct Base {
  virtual ~Base() = default;
  virtual void Tick() = 0;
};
struct Impl : Base {
  void Tick() override { benchmark::ClobberMemory(); }
};

void BM_VirtualCalls(benchmark::State& state) {
  std::vector<std::unique_ptr<Base>> items;
  for (int i = 0; i < kComponents; ++i) items.push_back(std::make_unique<Impl>());
  for (auto _ : state)
    for (auto& it : items) it->Tick();
}
BENCHMARK(BM_VirtualCalls);

void BM_FrameOfIdleComponents(benchmark::State& state) {
  World::Fresh();
  for (int i = 0; i < kComponents; ++i) GameObject::Create("idle")->AddComponent<Idle>();
  World::Get().Frame(0.016f);  // first-run calls out of the way
  for (auto _ : state) World::Get().Frame(0.016f);
  World::Fresh();
}
BENCHMARK(BM_FrameOfIdleComponents);

void BM_EmptyFrame(benchmark::State& state) {
  World::Fresh();
  World::Get().Frame(0.016f);
  for (auto _ : state) World::Get().Frame(0.016f);
  World::Fresh();
}
BENCHMARK(BM_EmptyFrame);

engine::Routine WaitForever() {
  for (;;) co_await engine::NextFrame();
}

// One frame resumes every sequence once; reported per frame of 10,000 resumptions.
void BM_FrameResuming10kSequences(benchmark::State& state) {
  World::Fresh();
  for (int i = 0; i < kSequences; ++i) World::Get().StartRoutine(WaitForever());
  World::Get().Frame(0.016f);
  for (auto _ : state) World::Get().Frame(0.016f);
  World::Fresh();
}
BENCHMARK(BM_FrameResuming10kSequences);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  auto t = [&](const char* n) { return k.Time(n); };
  if (t("BM_VirtualCalls") > 0) {
    std::printf("\nframe of %d idle components / %d virtual calls = %.1fx\n", kComponents,
                kComponents, t("BM_FrameOfIdleComponents") / t("BM_VirtualCalls"));
  }
  if (t("BM_FrameResuming10kSequences") > 0) {
    // GetAdjustedRealTime is in the benchmark's default unit, nanoseconds.
    double perResume = (t("BM_FrameResuming10kSequences") - t("BM_EmptyFrame")) / kSequences;
    std::printf(
        "resuming one of %d waiting sequences: %.1f ns (frame %.0f ns, empty frame %.0f ns)\n",
        kSequences, perResume, t("BM_FrameResuming10kSequences"), t("BM_EmptyFrame"));
    std::printf("resume / one virtual call = %.1fx\n",
                perResume / (t("BM_VirtualCalls") / kComponents));
  }
  benchmark::Shutdown();
  return 0;
}
