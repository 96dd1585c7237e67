/*
 * Builds two small scenes for trying out ad placements, one with menu panels and one with a play
 * screen and its pause and end-of-level overlays. Registration hands the world a builder function
 * per scene. A builder creates the canvas and its screen component first, because the panels are
 * then stored in that component's fields and the button callbacks hold a pointer to it. Buttons
 * only call the component's methods; the placement to run is set on the panels, through the ad
 * location each one carries.
 */
#include "scenes/ad_test_scenes.h"

#include <functional>
#include <string>

#include "ads/ad_test_screens.h"
#include "ads/adscaller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "platform/engine.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;

// Ties one ad location to one panel by putting the ad component on the panel itself. Panels start
// hidden unless the caller passes shown.
GameObject* PlacementPanel(const char* name, GameObject* parent, AdLocation location,
                           bool shown = false) {
  auto* panel = ui::Panel(name, parent, shown);
  panel->AddComponent<Adscaller_Varnok>()->adLocation = location;
  return panel;
}

// A row of buttons along the bottom of a test screen, above the bottom banner's strip.
GameObject* Row(GameObject* parent, float y) {
  // At 1100 wide the row takes three 300-wide buttons with 200 left for gaps; a fourth would need
  // 1200 and overflow.
  auto* row = ui::Place(ui::Panel("Buttons", parent), ui::kBottom, {1100, 70}, {0, y});
  ui::Group(row, engine::LayoutGroup::Kind::Horizontal, 20);
  return row;
}

// Takes op by value and moves it into the button, so the callback must own or copy whatever it
// uses after the builder returns.
engine::Button* RowButton(const char* name, GameObject* row, std::function<void()> op,
                          const char* caption, engine::Color face = ui::style::kPrimary) {
  auto* b = ui::MakeButton(name, row, std::move(op), caption, face);
  ui::Rect(&b->gameObject()).sizeDelta = {300, 64};
  return b;
}

// What a test panel stands for, in its middle.
void Explain(GameObject* panel, const std::string& title, const std::string& line) {
  auto* card = ui::Place(ui::Picture("Card", panel), ui::kCenter, {800, 240}, {0, 40});
  card->color = ui::style::kCard;
  // Keeps the card from catching pointer input, as it is only there to be read.
  card->raycastTarget = false;
  ui::Title(&card->gameObject(), title, 20);
  ui::Place(ui::Label("Caption", &card->gameObject(), line), ui::kCenter, {760, 80}, {0, -30})
      ->color = ui::style::kMuted;
}

void BuildAdsTest() {
  GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
  auto* canvas = ui::Screen("AdsTestScreen");
  ui::Backdrop("Background", canvas, {0.07f, 0.09f, 0.14f, 1})->raycastTarget = false;
  ui::Title(canvas, "Ad Test: Menu Side", 30);
  auto* screen = canvas->AddComponent<AdsTest_Varnok>();
  // Opens on the main-menu panel, as the menu does.
  screen->MainMenuPannel = PlacementPanel("MainMenuPannel", canvas, AdLocation::MainMenu, true);
  Explain(screen->MainMenuPannel.get(), "Main Menu Panel",
          "Showing this panel runs the main menu's ad placement.");
  screen->selectionPannel = PlacementPanel("selectionPannel", canvas, AdLocation::Selection);
  Explain(screen->selectionPannel.get(), "Selection Panel",
          "Showing this panel runs the selection screens' ad placement.");
  // Parented to the canvas, not to a panel, so the buttons stay available whichever of the two
  // panels is showing.
  auto* row = Row(canvas, 100);
  RowButton(
      "BtnMainMenu", row, [screen] { screen->BtnMainMenu(); }, "Main Menu Panel");
  RowButton(
      "BtnSelection", row, [screen] { screen->BtnSelection(); }, "Selection Panel");
  RowButton(
      "BtnGamePlay", row, [screen] { screen->BtnGamePlay(); }, "Start Gameplay", ui::style::kGood);
  ui::Scope(canvas);
}

void BuildGamePlayTest() {
  GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
  auto* canvas = ui::Screen("GamePlayTestScreen");
  ui::Backdrop("Background", canvas, {0.07f, 0.09f, 0.14f, 1})->raycastTarget = false;
  auto* screen = canvas->AddComponent<GamePlayTest_Varnok>();

  auto* on = ui::Panel("gameOn", canvas);
  screen->gameOn = on;
  ui::Title(on, "Ad Test: Gameplay Side", 30);
  Explain(on, "In Play", "Open a panel to run its ad placement.");
  auto* row = Row(on, 100);
  RowButton(
      "btnPause", row, [screen] { screen->btnPause(); }, "Pause");
  RowButton(
      "btnGameOver", row, [screen] { screen->btnGameOver(); }, "Game Over");
  RowButton(
      "btnGameSuccess", row, [screen] { screen->btnGameSuccess(); }, "Level Complete");
  // Scoped to the play panel alone, since each overlay below gets a scope of its own.
  ui::Scope(on);

  // Captures by reference because it is only called inside this function, while the button
  // callbacks copy the screen pointer, as they outlive it.
  auto overlay = [&](const char* name, AdLocation location, const char* title) {
    auto* panel = ui::Cover(PlacementPanel(name, canvas, location));
    Explain(panel, title, "This panel's placement ran as it opened.");
    auto* buttons = Row(panel, 120);
    auto* back = RowButton(
        "btnBack", buttons, [screen] { screen->btnBack(); }, "Back to Play", ui::style::kSecondary);
    RowButton(
        "btnBackMainMenu", buttons, [screen] { screen->btnBackMainMenu(); }, "Main Menu",
        ui::style::kSecondary);
    ui::Scope(panel, back);
    return panel;
  };
  screen->pasuePannel = overlay("pasuePannel", AdLocation::Pause, "Paused");
  // Losing and winning share the GameEnd location, so these two overlays differ only in name and
  // title.
  screen->gameOverPannel = overlay("gameOverPannel", AdLocation::GameEnd, "Game Over");
  screen->gameSuccessPannel = overlay("gameSuccessPannel", AdLocation::GameEnd, "Level Complete");
}

}  // namespace

void RegisterAdTestScenes() {
  auto& world = engine::World::Get();
  world.RegisterScene(kAdsTestName, kAdsTestPosition, BuildAdsTest);
  world.RegisterScene(kGamePlayTestName, kGamePlayTestPosition, BuildGamePlayTest);
}

}  // namespace game::scenes
