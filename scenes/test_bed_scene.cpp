/*
 * Sets up a scene for trying cars against enemies, with car buttons on the left and enemy toggles
 * on the right. Loading it creates all cars and enemies asleep and appends them to the lists of
 * one TempGameManager. The controls only pass it an index, so the order of those lists ties a
 * button or toggle to its car.
 */
#include "scenes/test_bed_scene.h"

#include <string>

#include "mission/temp_game_manager.h"
#include "platform/engine.h"
#include "platform/loading_screen.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "profile/constants.h"
#include "scenes/arena.h"
#include "scenes/content.h"
#include "scenes/gameplay_scene.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;
using engine::Vec3;

// Enemy cars wait in a row ahead of the player, one of each kind, weakest on the left.
constexpr float kEnemyDistance = 60;
constexpr float kEnemySpacing = 15;

}  // namespace

void RegisterTestBedScene() {
  // Made once at registration and captured by the scene function, so reloading the scene uses the
  // same prefabs.
  auto content = MakeGamePlayContent();
  engine::World::Get().RegisterScene(kTestBedName, kTestBedPosition, [content] {
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<engine::WalkableArea>()->size = {400, 0, 400};
    BuildYardArena(*ground);
    // The camera is given a tag, not a car, because the player's car is picked later.
    GameObject::Create("CameraRig")->AddComponent<engine::VehicleCamera>()->targetTag =
        Constants::playerTag;

    // The handlers below capture this raw pointer, so the manager must exist before the first
    // button and last as long as the HUD.
    auto* manager = GameObject::Create("TestBed")->AddComponent<TempGameManager>();
    auto* hud = ui::Screen("TestBedHud");

    // Authored inactive: the manager wakes only the stored choice, so a car that is not chosen
    // never starts up (and never becomes the player the enemies hunt).
    ui::Title(hud, "Test Bed", 16)->fontSize = ui::style::kHeading;
    auto* carButtons = ui::Place(ui::Panel("Cars", hud), ui::kLeft, {240, 620}, {20, 0});
    ui::Group(carButtons, engine::LayoutGroup::Kind::Vertical, 6);
    for (size_t i = 0; i < content->playerPrefabs.size(); ++i) {
      // All the cars share the origin, which works while no more than one is awake.
      auto* car = engine::Instantiate(content->playerPrefabs[i], Vec3{0.0f}, engine::kIdentity);
      car->SetActive(false);
      manager->cars.push_back(car);
      const int no = static_cast<int>(i);
      auto* button = ui::MakeButton("Car" + std::to_string(i), carButtons,
                                    [manager, no] { manager->SelectCar(no); });
      ui::Rect(&button->gameObject()).sizeDelta = {240, 52};
      // The name is looked up by the prefab's index, so the prefabs and kVehicles must keep the
      // same order.
      ui::Fill(ui::Label("Name", &button->gameObject(), content::kVehicles[i].name), 8, 2, 8, 2);
    }

    auto* enemyToggles = ui::Place(ui::Panel("Enemies", hud), ui::kRight, {260, 520}, {-20, 0});
    ui::Group(enemyToggles, engine::LayoutGroup::Kind::Vertical, 6);
    const auto& enemies = content->enemiesPrefabs;
    for (size_t i = 0; i < enemies.size(); ++i) {
      // Centres the row on x = 0: three enemies stand at -15, 0 and 15, four at -22.5, -7.5, 7.5
      // and 22.5. The casts come before the subtraction because size_t would wrap below zero.
      const float x =
          (static_cast<float>(i) - (static_cast<float>(enemies.size()) - 1) / 2) * kEnemySpacing;
      // Facing the player, who starts at the origin facing +z.
      auto* enemy = engine::Instantiate(enemies[i], Vec3{x, 0, kEnemyDistance},
                                        engine::AngleAxis(180, Vec3{0, 1, 0}));
      enemy->SetActive(false);
      manager->enemiesCarObjects.push_back(enemy);
      auto* toggle = ui::MakeToggle("EnemyToggle" + std::to_string(i), enemyToggles);
      ui::Rect(&toggle->gameObject()).sizeDelta = {260, 52};
      ui::Fill(ui::Label("Name", &toggle->gameObject(), content::kEnemies[i].name), 50, 2, 8, 2);
      const int no = static_cast<int>(i);
      // The toggle's new value is ignored and just the index is passed on. It must match the
      // enemy's place in enemiesCarObjects, so both lists grow by one in each pass.
      toggle->onValueChanged.Subscribe([manager, no](bool) { manager->SetEnemiesCarToEnable(no); });
      manager->enemyCars.push_back(toggle);
    }

    ui::Place(ui::MakeButton(
                  "btnRestart", hud, [manager] { manager->Restart(); }, "Restart"),
              ui::kBottom, {220, 60}, {-120, 20});
    ui::Place(
        ui::MakeButton(
            "btnMainMenu", hud, [] { engine::LoadingScreen::LoadScene(Constants::mainMenuName); },
            "Main Menu", ui::style::kSecondary),
        ui::kBottom, {220, 60}, {120, 20});
    ui::Scope(hud)->arrows = false;
  });
}

}  // namespace game::scenes
