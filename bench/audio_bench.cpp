// Mixing a fight on OpenAL's loopback device: 100 cars' engine loops, each a positioned voice
// that moves and changes pitch every frame, and 20 one-shots a second (shots, hits,
// explosions). One iteration is one 60 Hz frame: the world's frame (sources move, the backend
// syncs) and mixing that frame's 735 stereo samples, all on this thread. Baselines in the same
// run: the same frame with the silent backend, and mixing with nothing playing. The share of a
// 16.7 ms frame is printed after the runs; the goal is under 5 % of one core.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/openal_audio.h"
#include "platform/engine.h"
#include "platform/vehicle_kit.h"
#include "scenes/sound_bank.h"

namespace {

using engine::AudioSource;
using engine::GameObject;
using engine::World;

constexpr int kCars = 100;
constexpr int kRate = 44100;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrameSamples = kRate / 60;
constexpr int kOneShotEvery = 3;  // frames: 20 a second

struct Fight {
  std::shared_ptr<engine::OpenAlAudio> audio;
  std::vector<AudioSource*> engines;
  std::vector<engine::ClipRef> shots;
  std::vector<float> mix = std::vector<float>(2 * kFrameSamples);
  long frame = 0;

  explicit Fight(bool mixing) {
    World::Fresh();
    if (mixing) {
      std::string why;
      audio = engine::OpenAlAudio::OpenLoopback(kRate, why);
      if (!audio) std::fprintf(stderr, "no loopback device: %s\n", why.c_str());
      engine::OpenAlAudio::Install(World::Get(), audio);
    }
    GameObject::Create("Camera")->AddComponent<engine::Camera>();
    namespace sounds = game::scenes::sounds;
    for (int i = 0; i < kCars; ++i) {
      auto* s = GameObject::Create("car")->AddComponent<AudioSource>();
      s->spatial = true;
      s->loop = true;
      s->clip = sounds::EngineLoop("car " + std::to_string(i % 12));
      s->SetVolume(0.5f);
      s->Play();
      engines.push_back(s);
    }
    shots = {sounds::Clip("gun shot", 0.3f), sounds::Clip("hit impact", 0.35f),
             sounds::Clip("rocket launch", 1.0f), sounds::Clip("explosion", 1.5f)};
    sounds::PrepareAll();
    for (int i = 0; i < 120; ++i) Step();  // one-shots reach their steady count
  }
  ~Fight() { World::Fresh(); }

  void Step() {
    ++frame;
    const float t = static_cast<float>(frame) * kFrame;
    for (int i = 0; i < kCars; ++i) {  // cars circle the camera at 10 to 210 m
      float r = 10.0f + 2.0f * static_cast<float>(i);
      float a = 0.3f * t + static_cast<float>(i);
      engines[i]->transform().SetPosition({r * std::cos(a), 0, r * std::sin(a)});
      engines[i]->SetPitch(0.8f + 0.5f * (0.5f + 0.5f * std::sin(t + static_cast<float>(i))));
    }
    if (frame % kOneShotEvery == 0) {
      float a = static_cast<float>(frame);
      AudioSource::PlayClipAtPoint(shots[frame / kOneShotEvery % shots.size()],
                                   {30 * std::cos(a), 0, 30 * std::sin(a)});
    }
    World::Get().Frame(kFrame);
    if (audio) audio->Render(mix.data(), kFrameSamples);
  }
};

void BM_MixAFight(benchmark::State& state) {
  Fight f(true);
  for (auto _ : state) f.Step();
  state.counters["voices"] = f.audio ? f.audio->voices() : 0;
}
BENCHMARK(BM_MixAFight)->Unit(benchmark::kMicrosecond);

void BM_FightFrameSilent(benchmark::State& state) {
  Fight f(false);
  for (auto _ : state) f.Step();
}
BENCHMARK(BM_FightFrameSilent)->Unit(benchmark::kMicrosecond);

void BM_MixNothing(benchmark::State& state) {
  World::Fresh();
  std::string why;
  auto audio = engine::OpenAlAudio::OpenLoopback(kRate, why);
  std::vector<float> mix(2 * kFrameSamples);
  for (auto _ : state) audio->Render(mix.data(), kFrameSamples);
  World::Fresh();
}
BENCHMARK(BM_MixNothing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  auto t = [&](const char* n) { return k.Time(n); };  // microseconds
  if (t("BM_MixAFight") > 0) {
    const double frameUs = 1e6 / 60;
    std::printf("\nfight with sound: %.0f us a frame = %.1f %% of a 16.7 ms frame\n",
                t("BM_MixAFight"), 100 * t("BM_MixAFight") / frameUs);
    if (t("BM_FightFrameSilent") > 0)
      std::printf("sound's own share (fight - same frame silent): %.0f us = %.1f %%; %.1fx\n",
                  t("BM_MixAFight") - t("BM_FightFrameSilent"),
                  100 * (t("BM_MixAFight") - t("BM_FightFrameSilent")) / frameUs,
                  t("BM_MixAFight") / t("BM_FightFrameSilent"));
    if (t("BM_MixNothing") > 0)
      std::printf("mixing nothing: %.1f us a frame\n", t("BM_MixNothing"));
  }
  benchmark::Shutdown();
  return 0;
}
