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
#include <vector>

#include "host/autoplay.h"
#include "host/command_line.h"
#include "host/data_dir.h"
#include "host/profile_lock.h"
#include "host/replay_session.h"
#include "host/services.h"
#include "host/sound.h"
#include "host/window_host.h"
#include "mission/game_state_handler.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/remote_settings.h"
#include "platform/save_notice.h"
#include "platform/screen_capture.h"
#include "profile/player_prefs_handler.h"
#include "scenes/scenes.h"
#include "scenes/splash_scene.h"

namespace {

void PrintProfile(const char* when) {
  using game::PlayerPrefsHandler;
  std::printf("profile %s: coins %d, vehicle %d, unlocked levels %d, level %d, mode %d\n", when,
              PlayerPrefsHandler::Coins(), PlayerPrefsHandler::PlayerSelected(),
              PlayerPrefsHandler::UnlockedLevel(), PlayerPrefsHandler::SelectedLevel(),
              PlayerPrefsHandler::SelectedMode());
}

}  // namespace

// Sanitizer builds: the system's D-Bus library (which SDL starts) keeps a buffer it never frees,
// and Mesa's software GL driver and its LLVM keep memory of their own until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:swrast_dri.so\nleak:libLLVM\nleak:libgallium\n";
}

int main(int argc, char** argv) {
  host::ParseResult parsed =
      host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::fprintf(stderr, "%s\n%s", parsed.error.c_str(), host::Usage().c_str());
    return 2;
  }
  auto options = std::move(parsed.options);
  if (options->help) {
    std::fputs(host::Usage().c_str(), stdout);
    return 0;
  }
  // A playback runs the recorded run's start-up on a copy of its profile; the recorder and the
  // player stand between the game and the outside from before the first frame.
  host::ReplaySession replay;
  if (options->replay) {
    if (!replay.LoadReplay(*options->replay)) return 2;
    options->seed = replay.header().seed;
    options->scene = replay.header().scene;
    options->dataDir = replay.replayDataDir();
    options->autoplay = false;
    options->seconds = 36000;
  }

  // One copy per profile: a second one says who has it and leaves everything as it was.
  host::ServiceOptions services;
  services.dataDir = host::ResolveDataDir(options->dataDir, &services.dataDirProblem);
  host::ProfileLock profileLock;
  if (!services.dataDir.empty()) {
    host::ProfileLock::Result lock;
    profileLock = host::ProfileLock::Acquire(services.dataDir, &lock);
    if (lock.held) {
      std::fprintf(
          stderr, "carcombat: the profile in %s is in use by %s; quit that copy first\n",
          services.dataDir.c_str(),
          lock.holder ? ("process " + std::to_string(*lock.holder)).c_str() : "another process");
      return 3;
    }
    if (!lock.problem.empty())
      std::fprintf(stderr, "carcombat: cannot lock the profile (%s)\n", lock.problem.c_str());
  }

  const bool screenshot = !options->screenshot.empty();
  {
    // Held buttons must be ones the game reads; a typo would hold nothing, silently.
    engine::InputSystem defaults(std::make_shared<engine::ScriptedInput>());
    for (const auto& hold : options->holds)
      if (!hold.key && !defaults.HasButton(hold.button)) {
        std::fprintf(stderr,
                     "carcombat: --hold names no key or virtual button '%s' (keys: W, Space, "
                     "LeftShift...; buttons: Fire1, Fire2, Fire3, Jump, Submit, Cancel)\n",
                     hold.button.c_str());
        return 2;
      }
  }
  // The game time the first enemy car died at, for --after-kill.
  std::optional<double> killedAt;
  // The headless player never needs a window.
  std::unique_ptr<host::WindowHost> window;
  if (!options->headless && !options->autoplay) {
    std::string why = host::DisplayMissing();
    if (why.empty()) {
      host::WindowOptions w;
      w.frames = options->windowTestFrames;
      w.seconds = options->seconds;
      if (replay.replaying()) {
        w.replayOver = [&replay] { return replay.Over(); };
        w.replayCatchingUp = [&replay] { return replay.CatchingUp(); };
      }
      w.watchReplay = [&replay] { return replay.MissionToWatch(); };
      w.debugView = options->debugView;
      w.keepFrames = screenshot;
      // A picture that needs input is made again the same way: fixed steps, same seed.
      if (screenshot) w.fixedStep = 1.0f / 60.0f;
      for (const auto& h : options->holds) w.holds.push_back({h.key, h.button, h.from, h.to});
      for (const auto& p : options->presses) w.presses.push_back({p.name, p.seconds});
      if (options->afterKill)
        w.done = [&killedAt, wait = *options->afterKill] {
          auto& world = engine::World::Get();
          auto* state = game::GameStateHandler::Instance();
          if (!killedAt && state && state->enemiesKilled > 0) killedAt = world.time();
          return killedAt && world.time() - *killedAt + 1e-9 >= wait;
        };
      window = host::WindowHost::Open(w, why);
    }
    if (!window && screenshot) {
      std::fprintf(stderr, "carcombat: no window for --screenshot (%s)\n", why.c_str());
      return 1;
    }
    if (!window) std::printf("carcombat: no window (%s); running headless\n", why.c_str());
  }

  auto& world = engine::World::Get();
  engine::Debug::SetSink([](const engine::LogEntry& e) {
    std::fprintf(e.level == engine::LogLevel::Error ? stderr : stdout, "%s\n", e.text.c_str());
  });

  services.seed = options->seed;
  services.openAddresses = !options->autoplay && !options->replay;
  services.steadyPing = options->autoplay;
  bool attached = true;
  if (options->record)
    replay.RecordTo(*options->record,
                    options->autoplay ? engine::replay::HostKind::Autoplay
                    : window          ? engine::replay::HostKind::Window
                                      : engine::replay::HostKind::Headless,
                    options->scene);
  if (window && !options->replay && !services.dataDir.empty())
    replay.KeepMissions(services.dataDir / "replays", options->scene);
  services.outsideReady = [&](engine::World& w) {
    attached = replay.Attach(w, services.dataDir, options->seed);
  };
  if (services.dataDir.empty())
    std::fprintf(stderr, "carcombat: no usable data directory (%s); the profile will not be kept\n",
                 services.dataDirProblem.c_str());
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
  if (window) host::OpenSound(world);  // only a window has a player to hear it
  world.LoadSceneNow(game::scenes::kSplashName);
  {
    // The window draws the unsaved-progress notice from this object, in every scene.
    auto* notice = engine::GameObject::Create("SaveNotice");
    notice->AddComponent<engine::SaveNotice>();
    engine::DontDestroyOnLoad(notice);
  }
  std::string noticeShown;
  // A headless run prints the notice each time it changes.
  auto tellNotice = [&noticeShown] {
    std::string now = engine::UnsavedProgressNotice();
    if (now == noticeShown) return;
    if (!now.empty())
      std::fprintf(stderr, "%s\n", now.c_str());
    else
      std::puts("progress saved again");
    noticeShown = std::move(now);
  };
  tellNotice();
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
  int status = 0;
  if (windowed) {
    tellScene();
    window->Run(world, [&] {
      tellScene();
      replay.AfterFrame(world);
    });
    for (const auto& name : window->pressesMissed()) {
      std::fprintf(stderr, "carcombat: --press %s: no button of that name could be pressed\n",
                   name.c_str());
      status = 1;
    }
    if (screenshot && options->afterKill && !killedAt) {
      std::fprintf(stderr, "carcombat: no enemy car died within %.2f s; no screenshot taken\n",
                   *options->seconds);
      status = 1;
    } else if (screenshot) {
      engine::FrameImage frame = window->LastFrame();
      if (!engine::ScreenCapture::WritePng(options->screenshot, frame)) {
        std::fprintf(stderr, "carcombat: could not write the screenshot to %s\n",
                     options->screenshot.c_str());
        status = 1;
      } else {
        std::printf("screenshot: %s (%dx%d)\n", options->screenshot.c_str(), frame.width,
                    frame.height);
      }
    }
    window.reset();  // closes the window before the account is printed
  }
  while (!windowed && world.time() - start + 1e-9 < limit) {
    tellScene();
    if (engine::Device::Current().quitRequested()) break;
    if (player && player->done()) break;
    world.Frame(step);
    tellNotice();
    if (player) player->Observe();
    if (replay.Over()) break;
  }
  // Quitting is the last chance for what is still unsaved.
  world.Prefs().RetryPending();
  const std::string unsaved = world.Prefs().UnsavedReason();
  if (!unsaved.empty()) std::fprintf(stderr, "%s\n", engine::UnsavedProgressNotice().c_str());
  std::printf("ran %ld frames, %.2f s of game time\n", world.frameCount() - startFrame,
              world.time() - start);
  PrintProfile("at end");

  if (int replayed = replay.Finish(world)) status = replayed;
  if (player) {
    std::puts("account:");
    for (const auto& line : player->account()) std::printf("  %s\n", line.c_str());
    if (!player->done()) {
      std::printf("autoplay: FAILED: still playing after %.0f s of game time\n", limit);
      status = 1;
    } else if (!player->ok()) {
      std::printf("autoplay: FAILED: %s\n", player->failure().c_str());
      status = 1;
    } else if (!unsaved.empty()) {
      std::printf("autoplay: FAILED: progress not saved: %s\n", unsaved.c_str());
      status = 1;
    } else {
      std::puts("autoplay: run went as planned");
    }
  }
  engine::World::Fresh();  // closes the profile store before the process ends
  return status;
}
