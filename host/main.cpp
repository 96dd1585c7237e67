// carcombat: starts the game at the splash scene. In a window when there is a display to show
// it on, else headless (one line says so). With --autoplay the headless player plays the game
// through its own controls and prints an account, always headless; without it a headless game
// runs for --seconds of game time untouched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/autoplay.h"
#include "host/data_dir.h"
#include "host/replay_session.h"
#include "host/services.h"
#include "host/window_host.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/remote_settings.h"
#include "profile/player_prefs_handler.h"
#include "scenes/scenes.h"
#include "scenes/splash_scene.h"

namespace {

struct Options {
  bool headless = false;
  bool autoplay = false;
  std::optional<std::filesystem::path> dataDir;
  std::optional<double> seconds;
  uint32_t seed = 1;
  std::string scene;  // a scene to go to once the splash has set up the run
  long windowTestFrames = 0;
  std::optional<std::filesystem::path> record, replay;
};

void Usage() {
  std::fprintf(stderr,
               "usage: carcombat [--headless] [--autoplay] [--seed N] [--data-dir DIR] "
               "[--seconds S] [--scene NAME] [--window-test-frames N]\n"
               "                 [--record FILE | --replay FILE]\n"
               "  --autoplay      the headless player plays the game and reports what happened\n"
               "  --seed N        makes a run repeatable (default 1)\n"
               "  --data-dir DIR  where the player profile lives (default: XDG data home)\n"
               "  --seconds S     most game seconds to run (default 5 headless, 7200 with "
               "--autoplay;\n"
               "                  no limit in a window)\n"
               "  --scene NAME    go to this scene after the splash (the test scenes, say)\n"
               "  --window-test-frames N  closes the window by itself after N frames\n"
               "  --record FILE   writes the run's input to FILE as it plays\n"
               "  --replay FILE   plays a recorded run again from its own profile and checks it\n");
}

std::optional<double> ParseNumber(const char* text, double min, double max) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(v >= min) || v > max) return std::nullopt;
  return v;
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--data-dir" && i + 1 < argc) {
      o.dataDir = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      auto v = ParseNumber(argv[++i], 0, 36000);
      if (!v || *v <= 0) {
        std::fprintf(stderr, "carcombat: --seconds wants a number of seconds from 0 to 36000\n");
        return std::nullopt;
      }
      o.seconds = v;
    } else if (a == "--scene" && i + 1 < argc) {
      o.scene = argv[++i];
    } else if (a == "--window-test-frames" && i + 1 < argc) {
      auto v = ParseNumber(argv[++i], 1, 1e6);
      if (!v || *v != static_cast<double>(static_cast<long>(*v))) {
        std::fprintf(stderr, "carcombat: --window-test-frames wants a whole number from 1\n");
        return std::nullopt;
      }
      o.windowTestFrames = static_cast<long>(*v);
    } else if ((a == "--record" || a == "--replay") && i + 1 < argc) {
      (a == "--record" ? o.record : o.replay) = argv[++i];
    } else if (a == "--seed" && i + 1 < argc) {
      auto v = ParseNumber(argv[++i], 0, 4294967295.0);
      if (!v || *v != static_cast<double>(static_cast<uint32_t>(*v))) {
        std::fprintf(stderr, "carcombat: --seed wants a whole number from 0 to 4294967295\n");
        return std::nullopt;
      }
      o.seed = static_cast<uint32_t>(*v);
    } else {
      std::fprintf(stderr, "carcombat: unknown argument '%s'\n", a.c_str());
      Usage();
      return std::nullopt;
    }
  }
  return o;
}

void PrintProfile(const char* when) {
  using game::PlayerPrefsHandler;
  std::printf("profile %s: coins %d, vehicle %d, unlocked levels %d, level %d, mode %d\n", when,
              PlayerPrefsHandler::Coins(), PlayerPrefsHandler::PlayerSelected(),
              PlayerPrefsHandler::UnlockedLevel(), PlayerPrefsHandler::SelectedLevel(),
              PlayerPrefsHandler::SelectedMode());
}

}  // namespace

int main(int argc, char** argv) {
  auto options = Parse(argc, argv);
  if (!options) return 2;
  // A playback runs the recorded run's start-up, on a copy of its profile; the recorder and the
  // player stand between the game and the outside from before the first frame.
  host::ReplaySession replay;
  if (options->replay) {
    if (options->record) {
      std::fprintf(stderr, "carcombat: --record and --replay do not go together\n");
      return 2;
    }
    if (!replay.LoadReplay(*options->replay)) return 2;
    options->seed = replay.header().seed;
    options->scene = replay.header().scene;
    options->dataDir = replay.replayDataDir();
    options->autoplay = false;
    options->seconds = 36000;
  }
  // The headless player never needs a window.
  std::unique_ptr<host::WindowHost> window;
  if (!options->headless && !options->autoplay) {
    std::string why = host::DisplayMissing();
    if (why.empty()) {
      host::WindowOptions w;
      w.frames = options->windowTestFrames;
      w.seconds = options->seconds;
      if (replay.replaying()) w.replayOver = [&replay] { return replay.Over(); };
      window = host::WindowHost::Open(w, why);
    }
    if (!window) std::printf("carcombat: no window (%s); running headless\n", why.c_str());
  }

  auto& world = engine::World::Get();
  engine::Debug::SetSink([](const engine::LogEntry& e) {
    std::fprintf(e.level == engine::LogLevel::Error ? stderr : stdout, "%s\n", e.text.c_str());
  });

  host::ServiceOptions services;
  services.dataDir = host::ResolveDataDir(options->dataDir);
  services.seed = options->seed;
  services.openAddresses = !options->autoplay && !options->replay;
  bool attached = true;
  if (options->record)
    replay.RecordTo(*options->record,
                    options->autoplay ? engine::replay::HostKind::Autoplay
                    : window          ? engine::replay::HostKind::Window
                                      : engine::replay::HostKind::Headless,
                    options->scene);
  services.outsideReady = [&](engine::World& w) {
    attached = replay.Attach(w, services.dataDir, options->seed);
  };
  if (services.dataDir.empty())
    std::fprintf(stderr, "carcombat: no usable data directory; the profile will not be kept\n");
  else
    std::printf("profile: %s\n", (services.dataDir / "profile.db").c_str());
  host::InstallServices(world, services);
  if (!attached) {
    engine::World::Fresh();
    return 2;
  }
  PrintProfile("at start");
  {
    auto& device = engine::Device::Current();
    std::printf("graphics quality: %s\n", device.qualityNames().at(device.qualityLevel()).c_str());
  }

  const float step = 1.0f / 60.0f;
  // The ad order is read once, when the splash scene starts; give our own settings file the
  // few frames it takes to arrive.
  if (auto* remote = world.Service<engine::RemoteSettingsService>()) {
    auto* json = dynamic_cast<engine::JsonRemoteSettings*>(remote);
    for (int i = 0; json && json->fetching() && i < 120; ++i) world.Frame(step);
  }

  game::scenes::RegisterAllScenes();
  if (!options->scene.empty() && !world.HasScene(options->scene)) {
    std::fprintf(stderr, "carcombat: no scene named '%s'\n", options->scene.c_str());
    engine::World::Fresh();
    return 2;
  }
  world.LoadSceneNow(game::scenes::kSplashName);
  if (!options->scene.empty()) {
    // One frame lets the objects that live for the whole run start before the splash goes.
    world.Frame(step);
    world.LoadScene(options->scene);
  }

  std::unique_ptr<host::Autoplayer> player;
  if (options->autoplay) {
    player = std::make_unique<host::Autoplayer>(options->seed);
    player->Start(world);
  }
  replay.PlayerStarting(world);

  const double limit = options->seconds.value_or(options->autoplay ? 7200.0 : 5.0);
  const double start = world.time();
  const long startFrame = world.frameCount();
  std::string scene;
  auto tellScene = [&] {
    if (world.ActiveScene().name != scene) {
      scene = world.ActiveScene().name;
      std::printf("scene: %s (build position %d)\n", scene.c_str(), world.ActiveScene().buildIndex);
    }
  };
  const bool windowed = window != nullptr;
  if (windowed) {
    tellScene();
    window->Run(world, tellScene);
    window.reset();  // closes the window before the account is printed
  }
  while (!windowed && world.time() - start + 1e-9 < limit) {
    tellScene();
    if (engine::Device::Current().quitRequested()) break;
    if (player && player->done()) break;
    world.Frame(step);
    if (player) player->Observe();
    if (replay.Over()) break;
  }
  std::printf("ran %ld frames, %.2f s of game time\n", world.frameCount() - startFrame,
              world.time() - start);
  PrintProfile("at end");

  int status = replay.Finish(world);
  if (player) {
    std::puts("account:");
    for (const auto& line : player->account()) std::printf("  %s\n", line.c_str());
    if (!player->done()) {
      std::printf("autoplay: FAILED: still playing after %.0f s of game time\n", limit);
      status = 1;
    } else if (!player->ok()) {
      std::printf("autoplay: FAILED: %s\n", player->failure().c_str());
      status = 1;
    } else {
      std::puts("autoplay: run went as planned");
    }
  }
  engine::World::Fresh();  // closes the profile store before the process ends
  return status;
}
