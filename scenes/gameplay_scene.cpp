#include "scenes/gameplay_scene.h"

#include <string>

#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/engine.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"

namespace game::scenes {

namespace {

struct VehicleSpec {
  const char* name;
  int hitPoints;
};

constexpr VehicleSpec kVehicles[] = {{"Interceptor", 400}, {"Brawler", 600}, {"Wasp", 300}};

engine::Template VehicleTemplate(const VehicleSpec& spec) {
  return engine::MakeTemplate(spec.name, [spec](engine::GameObject& root) {
    root.tag = Constants::playerTag;
    auto* damage = root.AddComponent<engine::Damage>();
    damage->hitPoints = spec.hitPoints;
    damage->maxHitPoints = spec.hitPoints;
  });
}

engine::Template LevelTemplate(std::string name, LevelController::LevelType type, int target,
                               engine::Vec3 start) {
  return engine::MakeTemplate(std::move(name), [=](engine::GameObject& root) {
    auto* level = root.AddComponent<LevelController>();
    level->levelType = type;
    level->tagetkill = target;
    level->playerPosition.position = start;
  });
}

}  // namespace

std::shared_ptr<PrefabsContainer> MakeGamePlayContent() {
  using Type = LevelController::LevelType;
  auto content = std::make_shared<PrefabsContainer>();
  content->prefabName = "GamePlayContent";
  for (const auto& v : kVehicles) content->playerPrefabs.push_back(VehicleTemplate(v));
  content->levels.push_back(LevelTemplate("Level 1", Type::ArcadeMode, 3, {0, 0, 0}));
  content->survivalMode = LevelTemplate("Survival", Type::SurvivalMode, 10, {0, 0, 20});
  content->freeMode = LevelTemplate("Free", Type::FreeMode, 1000, {0, 0, 40});
  content->coinsMode = LevelTemplate("Cash", Type::CashMode, 15, {0, 0, 60});
  return content;
}

void RegisterGamePlayScene() {
  auto content = MakeGamePlayContent();
  engine::World::Get().RegisterScene(Constants::gamePlayName, 2, [content] {
    auto* shared = engine::GameObject::Create("GameObjectsContainer");
    shared->AddComponent<GameObjectsContainer>()->prefabsContainer = content;
    shared->AddComponent<GameStateHandler>();
  });
}

}  // namespace game::scenes
