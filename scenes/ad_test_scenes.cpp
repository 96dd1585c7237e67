#include "scenes/ad_test_scenes.h"

#include "ads/ad_test_screens.h"
#include "ads/adscaller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "platform/engine.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;

GameObject* PlacementPanel(const char* name, GameObject* parent, AdLocation location,
                           bool shown = false) {
  auto* panel = ui::Panel(name, parent, shown);
  panel->AddComponent<Adscaller_Varnok>()->adLocation = location;
  return panel;
}

void BuildAdsTest() {
  GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
  auto* canvas = ui::Screen("AdsTestScreen");
  auto* screen = canvas->AddComponent<AdsTest_Varnok>();
  // Opens on the main-menu panel, as the menu does.
  screen->MainMenuPannel = PlacementPanel("MainMenuPannel", canvas, AdLocation::MainMenu, true);
  screen->selectionPannel = PlacementPanel("selectionPannel", canvas, AdLocation::Selection);
  ui::MakeButton("BtnMainMenu", canvas, [screen] { screen->BtnMainMenu(); });
  ui::MakeButton("BtnSelection", canvas, [screen] { screen->BtnSelection(); });
  ui::MakeButton("BtnGamePlay", canvas, [screen] { screen->BtnGamePlay(); });
}

void BuildGamePlayTest() {
  GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
  auto* canvas = ui::Screen("GamePlayTestScreen");
  auto* screen = canvas->AddComponent<GamePlayTest_Varnok>();

  auto* on = ui::Panel("gameOn", canvas);
  screen->gameOn = on;
  ui::MakeButton("btnPause", on, [screen] { screen->btnPause(); });
  ui::MakeButton("btnGameOver", on, [screen] { screen->btnGameOver(); });
  ui::MakeButton("btnGameSuccess", on, [screen] { screen->btnGameSuccess(); });

  auto overlay = [&](const char* name, AdLocation location) {
    auto* panel = PlacementPanel(name, canvas, location);
    ui::MakeButton("btnBack", panel, [screen] { screen->btnBack(); });
    ui::MakeButton("btnBackMainMenu", panel, [screen] { screen->btnBackMainMenu(); });
    return panel;
  };
  screen->pasuePannel = overlay("pasuePannel", AdLocation::Pause);
  screen->gameOverPannel = overlay("gameOverPannel", AdLocation::GameEnd);
  screen->gameSuccessPannel = overlay("gameSuccessPannel", AdLocation::GameEnd);
}

}  // namespace

void RegisterAdTestScenes() {
  auto& world = engine::World::Get();
  world.RegisterScene(kAdsTestName, kAdsTestPosition, BuildAdsTest);
  world.RegisterScene(kGamePlayTestName, kGamePlayTestPosition, BuildGamePlayTest);
}

}  // namespace game::scenes
