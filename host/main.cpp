// carcombat: starts the game. Until the window host exists every run is headless: it opens the
// player profile, loads the gameplay scene, lets the level place the chosen vehicle, runs a few
// seconds of game time and prints what happened.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/data_dir.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/engine.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "scenes/gameplay_scene.h"

namespace {

struct Options {
  bool headless = false;
  std::optional<std::filesystem::path> dataDir;
  double seconds = 5.0;
};

void Usage() {
  std::fprintf(stderr,
               "usage: carcombat [--headless] [--data-dir DIR] [--seconds S]\n"
               "  --data-dir DIR  where the player profile lives (default: XDG data home)\n"
               "  --seconds S     game seconds to run headless (default 5)\n");
}

std::optional<Options> Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--data-dir" && i + 1 < argc) {
      o.dataDir = argv[++i];
    } else if (a == "--seconds" && i + 1 < argc) {
      char* end = nullptr;
      o.seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(o.seconds > 0) || o.seconds > 3600) {
        std::fprintf(stderr, "carcombat: --seconds wants a number of seconds from 0 to 3600\n");
        return std::nullopt;
      }
    } else {
      std::fprintf(stderr, "carcombat: unknown argument '%s'\n", a.c_str());
      Usage();
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = Parse(argc, argv);
  if (!options) return 2;
  if (!options->headless) std::puts("carcombat: no window host yet; running headless");

  auto& world = engine::World::Get();
  engine::Debug::SetSink([](const engine::LogEntry& e) {
    std::fprintf(e.level == engine::LogLevel::Error ? stderr : stdout, "%s\n", e.text.c_str());
  });

  auto dataDir = host::ResolveDataDir(options->dataDir);
  if (dataDir.empty()) {
    std::fprintf(stderr, "carcombat: no usable data directory; the profile will not be kept\n");
  } else {
    auto file = dataDir / "profile.db";
    world.SetPrefs(std::shared_ptr<engine::PrefsStore>(engine::SqlitePrefsStore::Open(file)));
    std::printf("profile: %s\n", file.c_str());
  }
  using game::PlayerPrefsHandler;
  std::printf("profile: coins %d, vehicle %d, unlocked levels %d, level %d, mode %d\n",
              PlayerPrefsHandler::Coins(), PlayerPrefsHandler::PlayerSelected(),
              PlayerPrefsHandler::UnlockedLevel(), PlayerPrefsHandler::SelectedLevel(),
              PlayerPrefsHandler::SelectedMode());

  game::scenes::RegisterGamePlayScene();
  world.LoadSceneNow(game::Constants::gamePlayName);
  std::printf("scene: %s (build position %d)\n", world.ActiveScene().name.c_str(),
              world.ActiveScene().buildIndex);

  // The combat controller will pick the level by mode; for now the first level template plays.
  auto* registry = game::GameObjectsContainer::Instance();
  const auto& levels = registry->prefabsContainer->levels;
  auto* level = engine::Instantiate(levels.at(0));
  registry->levelController = level->GetComponent<game::LevelController>();
  std::printf("level: %s, kill target %d\n", level->name.c_str(),
              game::GameStateHandler::Instance()->totalEnimiesToKill);

  if (auto* player = registry->player.get()) {
    auto p = player->transform().position();
    auto* damage = player->GetComponent<engine::Damage>();
    std::printf("vehicle: %s at (%.1f, %.1f, %.1f), hit points %d of %d\n", player->name.c_str(),
                p.x, p.y, p.z, damage ? damage->hitPoints : 0, damage ? damage->maxHitPoints : 0);
  } else {
    std::puts("vehicle: none placed");
  }

  const float step = 1.0f / 60.0f;
  while (world.time() + 1e-9 < options->seconds) world.Frame(step);
  std::printf("ran %ld frames, %.2f s of game time; no enemies yet, mission still playing\n",
              world.frameCount(), world.time());

  engine::World::Fresh();  // closes the profile store before the process ends
  return 0;
}
