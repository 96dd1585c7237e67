// What recording costs and how fast a replay runs: the headless player's whole run (splash,
// menu, missions, store, quit) as `carcombat --headless --autoplay --seed 7` plays it on a fresh
// profile, started the way the host starts it.
//
//   BM_Run         the run, not recorded (the baseline)
//   BM_RunRecorded the same run with --record
//   BM_Replay      --replay of that recording, headless, as fast as it goes
//   BM_RecorderFrame the recorder's own work for one frame (frame start and end, the input
//                  sample), against the run's mean frame
//   BM_Digest      one digest of a mission in play (the scene, the player's car, the profile);
//                  the recorder takes one every 2 s, 120 frames
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "host/autoplay.h"
#include "host/replay_session.h"
#include "host/services.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/remote_settings.h"
#include "platform/save_notice.h"
#include "scenes/scenes.h"
#include "scenes/splash_scene.h"

namespace {

namespace fs = std::filesystem;
using engine::World;

constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kSeed = 7;

enum class Mode { Plain, Record, Replay };

fs::path MakeTemp() {
  std::string tmpl = (fs::temp_directory_path() / "carcombat_bench_XXXXXX").string();
  return mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
}

// The host's start-up and frame loop, quietly; returns the frames run.
long RunGame(Mode mode, const fs::path& dataDir, const fs::path& recording) {
  World& world = World::Fresh();
  long frames = 0;
  {
    host::ReplaySession session;
    host::ServiceOptions services;
    services.dataDir = dataDir;
    if (mode == Mode::Replay) {
      if (!session.LoadReplay(recording)) return 0;
      services.dataDir = session.replayDataDir();
    }
    if (mode == Mode::Record) session.RecordTo(recording, engine::replay::HostKind::Autoplay, "");
    services.seed = kSeed;
    services.openAddresses = false;
    services.outsideReady = [&](World& w) { session.Attach(w, services.dataDir, kSeed); };
    host::InstallServices(world, services);
    if (auto* json = dynamic_cast<engine::JsonRemoteSettings*>(
            world.Service<engine::RemoteSettingsService>()))
      for (int i = 0; json->fetching() && i < 120; ++i) world.Frame(kStep);
    game::scenes::RegisterAllScenes();
    world.LoadSceneNow(game::scenes::kSplashName);
    auto* notice = engine::GameObject::Create("SaveNotice");
    notice->AddComponent<engine::SaveNotice>();
    engine::DontDestroyOnLoad(notice);

    std::unique_ptr<host::Autoplayer> player;
    if (mode != Mode::Replay) {
      player = std::make_unique<host::Autoplayer>(kSeed);
      player->Start(world);
    }
    session.PlayerStarting(world);
    const long start = world.frameCount();
    while (world.time() < 7200) {
      if (engine::Device::Current().quitRequested()) break;
      if (player && player->done()) break;
      world.Frame(kStep);
      if (player) player->Observe();
      if (session.Over()) break;
    }
    frames = world.frameCount() - start;
    if (session.Finish(world, false) != 0) frames = 0;
    player.reset();
    World::Fresh();
  }
  return frames;
}

struct Paths {
  fs::path root = MakeTemp();
  fs::path recording = root / "run.ccr";
  ~Paths() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Paths& Shared() {
  static Paths paths;
  return paths;
}

void Run(benchmark::State& state, Mode mode) {
  long frames = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::path data = Shared().root / ("data" + std::to_string(n++));
    fs::create_directories(data);
    state.ResumeTiming();
    frames = RunGame(mode, data, Shared().recording);
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(data, ec);
    state.ResumeTiming();
    if (frames == 0) state.SkipWithError("the run or its replay failed");
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_Run(benchmark::State& state) {
  Run(state, Mode::Plain);
}
void BM_RunRecorded(benchmark::State& state) {
  Run(state, Mode::Record);
}
void BM_Replay(benchmark::State& state) {
  // A recording to play, made once.
  if (!fs::exists(Shared().recording)) {
    fs::path data = Shared().root / "first";
    fs::create_directories(data);
    RunGame(Mode::Record, data, Shared().recording);
  }
  Run(state, Mode::Replay);
}

// The recorder alone, in a world with nothing in it: start and end of a frame, the input the
// frame read. Time stands still here, so no digest falls due after the first.
void BM_RecorderFrame(benchmark::State& state) {
  World& world = World::Fresh();
  auto input = engine::ScriptedInput::Install(world);
  engine::replay::Header header;
  header.digestParts = host::GameDigestParts();
  std::string why;
  auto rec = engine::replay::Recorder::Start(world, Shared().root / "frames.ccr", header,
                                             host::GameDigest, 2.0, why);
  if (!rec) {
    state.SkipWithError(why.c_str());
    return;
  }
  long i = 0;
  for (auto _ : state) {
    // The headless player changes its keys every few frames while it drives.
    if (++i % 8 == 0) input->Press(engine::KeyCode::W);
    if (i % 8 == 4) input->Release(engine::KeyCode::W);
    rec->FrameStarting(kStep);
    engine::InputSystem::Get().Latch();
    rec->FrameEnded();
  }
  rec->Finish();
  World::Fresh();
}

void BM_Digest(benchmark::State& state) {
  World& world = World::Fresh();
  for (int i = 0; i < 40; ++i) world.Prefs().Write("Key" + std::to_string(i), int32_t{i});
  game::scenes::RegisterAllScenes();
  world.LoadSceneNow("GamePlay");
  for (int i = 0; i < 120; ++i) world.Frame(kStep);
  size_t bytes = 0;
  for (auto _ : state) bytes += host::GameDigest().parts.size();
  benchmark::DoNotOptimize(bytes);
  World::Fresh();
}

BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunRecorded)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Replay)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecorderFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Digest)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  if (!RunBenchmarks(argc, argv, reporter)) return 1;
  const double run = reporter.Time("BM_Run"), recorded = reporter.Time("BM_RunRecorded"),
               replay = reporter.Time("BM_Replay"),
               perFrame = reporter.Time("BM_RecorderFrame") + reporter.Time("BM_Digest") / 120;
  const double frames = reporter.counters["BM_Run.frames"];
  if (run > 0 && recorded > 0) std::printf("recorded run / plain run: %.3f\n", recorded / run);
  if (run > 0 && replay > 0) std::printf("replay / plain run: %.3f\n", replay / run);
  if (run > 0 && frames > 0 && perFrame > 0) {
    const double frameNs = run * 1e6 / frames;  // ms per run -> ns per frame
    std::printf(
        "recorder per frame, digests included: %.0f ns of a %.0f ns headless frame "
        "(%.2f %%)\n",
        perFrame, frameNs, 100.0 * perFrame / frameNs);
  }
  return 0;
}
