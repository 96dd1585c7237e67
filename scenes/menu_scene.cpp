/*
 * Registers the main menu scene and, when that scene is made, builds its whole tree of screens by
 * code: one canvas, a panel per screen, and a controller component for those screens that need
 * one. Buttons are bound to methods of these controllers, which decide what happens; the builders
 * here only lay out widgets and fill in the controllers' fields. Every screen but the main panel
 * starts hidden. Children are drawn in the order they are made, so build order is also stacking
 * order. Screens that refer to each other are linked afterwards, once both exist. Three small
 * components keep captions, names and the backdrop in step by checking each frame.
 */
#include "scenes/menu_scene.h"

#include <array>
#include <functional>
#include <string>

#include "actors/sound_manager.h"
#include "ads/adscaller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "ads/show_ads_varnok.h"
#include "crosspromo/self_cross_promotion_handler.h"
#include "frontend/achievements_manager.h"
#include "frontend/level_selection.h"
#include "frontend/main_menu.h"
#include "frontend/settings.h"
#include "frontend/store.h"
#include "frontend/vehicle_selection.h"
#include "platform/audio.h"
#include "platform/daily_rewards.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "profile/constants.h"
#include "scenes/content.h"
#include "scenes/interface_sound.h"
#include "scenes/showroom.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;
using engine::Vec2;
namespace ui = scenes::ui;
namespace style = ui::style;
using Kind = engine::LayoutGroup::Kind;

// Coins paid by each achievement, by its number.
constexpr std::array<int, 7> kAchievementRewards{2000, 3000, 5000, 8000, 10000, 15000, 25000};

// What earns each achievement, by its number; number 0 is earned by nothing yet.
struct AchievementText {
  // Both texts are string literals, so the plain pointers stay valid for as long as the program
  // runs.
  const char* title;
  const char* goal;
};
// Runs parallel to kAchievementRewards: BuildAchievements loops over the size of the rewards and
// uses the same number here, so the two arrays must grow together. Number 2, for example, is
// "Collector" and pays 5000 coins.
constexpr std::array<AchievementText, 7> kAchievementTexts{{
    {"Rookie", "Kept for a later season"},
    {"Warming Up", "Play for 10 minutes"},
    {"Collector", "Buy the fifth vehicle"},
    {"Road Regular", "Play for 20 minutes"},
    {"Getting Somewhere", "Unlock level 4"},
    {"Big Earner", "Earn 50000 coins in missions"},
    {"Veteran", "Unlock level 14"},
}};

// The daily calendar's prizes, by day; the longer ones on two lines, which a small window's
// narrow cards still show whole.
constexpr std::array<const char*, 7> kDayPrizes{
    "1000 coins",    "A new\nvehicle",           "5000 coins", "Cash mode", "20000 coins",
    "Every vehicle", "50000 coins\n+ all levels"};

// The coin balance with its coin, in the top-right corner of a screen.
engine::Text* CoinBalance(const std::string& name, GameObject* parent) {
  // The negative offset pulls the box 20 units in from both the right and the top edge, because it
  // is anchored at that corner.
  auto* box = ui::Place(ui::Picture("CoinBalance", parent), ui::kTopRight, {230, 54}, {-20, -20});
  box->color = style::kCard;
  // The box is only for reading, so it must not catch taps meant for what lies under it.
  box->raycastTarget = false;
  ui::Place(ui::Icon("CoinIcon", &box->gameObject(), ui::CoinSprite()), ui::kLeft, {38, 38},
            {10, 0});
  auto* label = ui::Label(name, &box->gameObject(), "0", style::kHeading);
  label->color = style::kGold;
  label->alignment = engine::Text::Align::Left;
  // The coin starts 10 units in and is 38 wide, so it ends at 48; the left inset of 58 leaves 10
  // units before the number. The label is returned so the caller can give it to the controller
  // that writes the real balance over the "0".
  return ui::Fill(label, 58, 0, 10, 0);
}

// A screen's own window, with its title.
GameObject* Dialog(GameObject* panel, Vec2 size, const std::string& title,
                   Vec2 offset = Vec2{0.0f}) {
  auto* window = ui::Window(panel, size, offset);
  ui::Title(&window->gameObject(), title, 18);
  // Hands back the panel, not the window. Callers place their controls against the panel's own
  // anchors, so moving the window with the offset does not move them: the achievements window goes
  // up by 30, and its list carries its own offset of 39.
  return panel;
}

// A line of text a player reads, at a point of its parent.
engine::Text* Caption(GameObject* parent, const std::string& text, Vec2 anchor, Vec2 size,
                      Vec2 offset = Vec2{0.0f}, int fontSize = style::kBody) {
  // Returns the label so that a caller can set its colour in the same statement.
  return ui::Place(ui::Label("Caption", parent, text, fontSize), anchor, size, offset);
}

// The menu's own loading cover: the gameplay scene loads behind it, the bar runs meanwhile.
class LoadingBar : public engine::Component {
 public:
  // Set by the scene builder after the component is added, so each use has to allow for an empty
  // reference.
  engine::Ref<engine::Image> bar;
  // Taking the time on each enable makes the bar start from empty again every time the cover is
  // shown.
  void OnEnable() override { shownAt_ = engine::Time::unscaledTime(); }
  void OnUpdate() override {
    // The fill is the number of seconds since the cover appeared, capped at 1: after 0.4 seconds
    // the bar is 40% full, and from one second on it stays full. It follows the clock alone and
    // does not measure how far the scene has loaded.
    if (auto* b = bar.get())
      b->SetFillAmount(std::min(1.0f, static_cast<float>(engine::Time::unscaledTime() - shownAt_)));
  }

 private:
  // Kept as a double, and subtracted as one before the cast to float, so that small differences
  // survive even when the clock has run for a long time.
  double shownAt_ = 0;
};

// The words before the store's countdown, shown while there is a countdown to read.
class OfferCaption : public engine::Component {
 public:
  // Both belong to the same offer line. The time text is written by the store; here it is only
  // read.
  engine::Ref<engine::Text> caption, time;
  // An empty time text is the signal that no countdown runs. Checking it each frame means the
  // store needs no knowledge of the caption.
  void OnUpdate() override {
    auto* c = caption.get();
    auto* t = time.get();
    if (c && t) c->SetEnabled(!t->text.empty());
  }
};

// The vehicle on show stands in the 3D showroom; its name is on the screen, shown with it.
class ShownVehicleName : public engine::Component {
 public:
  // One pair per vehicle, in the order of content::kVehicles. The names are screen widgets and the
  // models are scene objects, so hiding a model does not hide its name by itself.
  std::vector<std::pair<engine::Ref<GameObject>, engine::Ref<GameObject>>> modelAndName;
  // Copies each model's active flag to its name. Whoever switches the models therefore has nothing
  // to do for the names, and exactly as many names show as models are active.
  void OnUpdate() override {
    for (auto& [model, name] : modelAndName)
      if (auto* m = model.get()) engine::SetShown(name, m->activeSelf());
  }
};

// The menu's flat background gives way to the 3D showroom while the vehicle screen is up.
class ShowroomBehind : public engine::Component {
 public:
  // The two are opposites: the background is shown exactly when the vehicle screen is not active.
  // With no vehicle screen set, the background is left as it is.
  engine::Ref<GameObject> background, vehicleScreen;
  void OnUpdate() override {
    if (auto* screen = vehicleScreen.get()) engine::SetShown(background, !screen->activeSelf());
  }
};

// The store and the loading panel are made after it and handed over then: a panel made later is
// drawn over it, and both have to be when they open from here.
VehicleSelection* BuildVehicleSelection(GameObject* canvas, GameObject* modePanel) {
  // Starts hidden and is made before the store and loading panels. The caller must fill in
  // storePanel, levelSelectionPanel and loadingPanel on the returned component.
  auto* panel = ui::Cover(ui::Panel("VehicleSelectionPanel", canvas, false));
  Dialog(panel, {1000, 600}, "Choose Your Vehicle");
  // The car on the turntable shows through: a clear backdrop and a faint window.
  panel->GetComponent<engine::Image>()->color.a = 0.0f;
  // The window is looked up by its object name because Dialog returns only the panel. If the
  // window is ever named differently, this step is skipped and the window hides the car more than
  // intended.
  if (auto* window = panel->transform().Find("Window"))
    window->gameObject().GetComponent<engine::Image>()->color.a = 0.3f;
  auto* vs = panel->AddComponent<VehicleSelection>();
  // The display models stand in the showroom behind the screens; the first is on show.
  auto* models = BuildShowroom();
  // The car turns in the middle of the screen, in the clear; the rest stands round it: the name
  // between Previous and Next above it, the stats at its left, the price or "Owned" over Buy or
  // Select below it, between Back and Store.
  auto* names = ui::Place(ui::Panel("VehicleNames", panel), ui::kCenter, {420, 80}, {0, 165});
  // Sits on the parent of the names, so that one component serves all of them.
  auto* shownName = names->AddComponent<ShownVehicleName>();
  // Everything for vehicle i is appended in the same pass, so index i means the same vehicle in
  // the models, prices and all three stats. A field skipped for one vehicle would shift the values
  // of those after it.
  for (size_t i = 0; i < content::kVehicles.size(); ++i) {
    const auto& v = content::kVehicles[i];
    auto* model = ShowroomModel(*models, i, std::string("Model ") + v.name);
    model->AddComponent<engine::MeshRenderer>()->mesh = v.name;
    // Model and name start from the same test, i == 0, so they already agree before
    // ShownVehicleName runs for the first time.
    model->SetActive(i == 0);
    auto* name = ui::Fill(ui::Label("VehicleName", names, v.name, style::kTitle));
    name->color = style::kGold;
    shownName->modelAndName.emplace_back(model, &name->gameObject());
    engine::SetShown(&name->gameObject(), i == 0);
    vs->vehicles.push_back(model);
    vs->prices.push_back(v.price);
    vs->race.push_back(v.race);
    vs->brake.push_back(v.brake);
    vs->handling.push_back(v.handling);
  }
  // Select and Buy have the same size and position, since one or the other is meant to stand
  // there. Each carries its own line above it as a child, "Owned" here and the price there, so
  // switching the button switches the line too.
  vs->selectButton =
      &ui::Place(ui::MakeButton(
                     "Select", panel, [vs] { vs->Continue(); }, "Select", style::kGood),
                 ui::kCenter, {300, 60}, {0, -250})
           ->gameObject();
  // Anchored to the button's top edge and raised by 40 with a height of 34, which leaves a gap of
  // 6 between the words and the button.
  Caption(vs->selectButton.get(), "Owned", ui::kTop, {300, 34}, {0, 40})->color = style::kGood;
  auto* buy = ui::Place(ui::MakeButton(
                            "Buy", panel, [vs] { vs->BuyVehicle(); }, "Buy"),
                        ui::kCenter, {300, 60}, {0, -250});
  vs->buyButton = &buy->gameObject();
  // Set up for vehicle 0, which is always owned: select, no buy.
  vs->buyButton->SetActive(false);
  // A child of Buy, so it disappears together with it for a vehicle that is owned. It stands at
  // the same height as "Owned" does over Select.
  auto* price = ui::Place(ui::Panel("Price", &buy->gameObject()), ui::kTop, {300, 34}, {0, 40});
  // Within the 300 wide line the coin covers 70 to 100 and the number begins at 110, so the two
  // look roughly centred for prices of ordinary length.
  ui::Place(ui::Icon("CoinIcon", price, ui::CoinSprite()), ui::kLeft, {30, 30}, {70, 0});
  vs->priceText = ui::Fill(ui::Label("PriceText", price, "", style::kHeading), 110, 0, 0, 0);
  vs->priceText->color = style::kGold;
  vs->priceText->alignment = engine::Text::Align::Left;
  vs->coinsText = CoinBalance("CoinsText", panel);
  // Next and Previous stand 290 to either side of the centre, at the same height as the 420 wide
  // name. The name ends at 210 and the 76 wide button begins at 252, so a long name has some room.
  vs->nextButton = &ui::Place(ui::MakeButton(
                                  "Next", panel, [vs] { vs->Next(); }, ">"),
                              ui::kCenter, {76, 76}, {290, 165})
                        ->gameObject();
  vs->prevButton = &ui::Place(ui::MakeButton(
                                  "Previous", panel, [vs] { vs->Previous(); }, "<"),
                              ui::kCenter, {76, 76}, {-290, 165})
                        ->gameObject();
  auto* card = ui::Place(ui::Picture("Stats", panel), ui::kCenter, {240, 230}, {-375, -20});
  card->color = style::kCard;
  card->raycastTarget = false;
  auto* stats = &card->gameObject();
  // Three rows of 60 with two gaps of 10 take 200, and the padding of 12 at both ends makes 224,
  // which fits the card's 230. Across, 216 plus twice 12 is exactly its 240. A fourth row needs a
  // taller card.
  ui::Group(stats, Kind::Vertical, 10, 12);
  // Makes one stat line, caption above and bar below, and returns the bar for the controller to
  // fill. The caption's text also serves as the start of the row's object name.
  auto statRow = [&](const char* label, const char* bar) {
    auto* row = ui::Place(ui::Panel(std::string(label) + "Row", stats), ui::kCenter, {216, 60});
    auto* caption = ui::Place(ui::Label("Caption", row, label, style::kBody), ui::kTop, {216, 30});
    caption->alignment = engine::Text::Align::Left;
    // The bar covers 4 to 24 from the row's bottom and the caption the top 30 of its 60, so 6
    // units remain between them.
    return ui::Place(ui::FillBar(bar, row, style::kPrimary), ui::kBottom, {216, 20}, {0, 4});
  };
  // The bar captioned "Speed" shows the vehicle's race value; the other two captions match their
  // fields.
  vs->raceFillBar = statRow("Speed", "RaceBar");
  vs->brakeFillBar = statRow("Brakes", "BrakeBar");
  vs->handlingFillBar = statRow("Handling", "HandlingBar");
  ui::Place(ui::MakeButton(
                "VehicleStore", panel, [vs] { vs->OpenStore(); }, "Store", style::kSecondary),
            ui::kBottomRight, {220, 60}, {-160, 80});
  auto* back = ui::Place(ui::MakeButton(
                             "VehicleBack", panel, [vs] { vs->Back(); }, "Back", style::kSecondary),
                         ui::kBottomLeft, {220, 60}, {160, 80});
  ui::Scope(panel, back);
  // After the screen's own buttons, so it covers them all.
  auto* cash = ui::Cover(ui::Panel("NotEnoughCashPanel", panel, false));
  Dialog(cash, {620, 330}, "Not Enough Coins");
  Caption(cash, "Watch videos in the store\nto earn more coins.", ui::kCenter, {560, 80}, {0, 20});
  auto* close = ui::Place(ui::MakeButton(
                              "CloseNotEnoughCash", cash, [vs] { vs->CloseNotEnoughCashPanel(); },
                              "OK", style::kSecondary),
                          ui::kCenter, {220, 60}, {-130, -100});
  // Uses the same call as the screen's own Store button, so both ways into the store go through
  // VehicleSelection.
  ui::Place(ui::MakeButton(
                "CashToStore", cash, [vs] { vs->OpenStore(); }, "Store"),
            ui::kCenter, {220, 60}, {130, -100});
  ui::Scope(cash, close);
  vs->notEnoughCashPanel = cash;
  // The mode panel already exists when this builder runs, which is why it comes in as a parameter
  // while the later panels are assigned by the caller.
  vs->modeSelectionPanel = modePanel;
  panel->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Selection;
  return vs;
}

LevelSelection* BuildLevelSelection(GameObject* canvas, GameObject* vehiclePanel) {
  // Needs the vehicle panel to exist already, for the way back. The caller sets loadingPanel
  // afterwards and gives this panel to VehicleSelection for the way forward.
  auto* panel = ui::Cover(ui::Panel("LevelSelectionPanel", canvas, false));
  Dialog(panel, {1100, 620}, "Choose a Level");
  auto* ls = panel->AddComponent<LevelSelection>();
  auto* grid = ui::Place(ui::Panel("Levels", panel), ui::kCenter, {1000, 400}, {0, 10});
  auto* cells = ui::Group(grid, Kind::Grid, 16);
  cells->cellSize = {104, 104};
  // Eight cells of 104 with seven gaps of 16 take 944 of the 1000 width. Three rows take 344 of
  // the 400 height and a fourth would need 464, so more than 24 levels call for smaller cells or a
  // larger area.
  cells->columns = 8;
  // Levels count from zero in code and from one on screen: the tile reading "1" calls
  // SelectLevel(0). Both captures are copies, so each tile keeps its own number after the loop.
  for (int i = 0; i < content::kLevelCount; ++i) {
    auto* tile = ui::LockedButton(
        "Level" + std::to_string(i + 1), grid, [ls, i] { ls->SelectLevel(i); },
        std::to_string(i + 1));
    ui::Rect(&tile->gameObject()).sizeDelta = {104, 104};
    // Appended in level order, so a position in levelButtons is the level's zero-based number.
    ls->levelButtons.push_back(tile);
  }
  auto* back = ui::Place(ui::MakeButton(
                             "LevelBack", panel, [ls] { ls->Back(); }, "Back", style::kSecondary),
                         ui::kBottom, {240, 60}, {0, 70});
  ui::Scope(panel, back);
  ls->vehicleSelectionPanel = vehiclePanel;
  panel->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Selection;
  return ls;
}

GameObject* BuildStore(GameObject* canvas) {
  auto* panel = ui::Cover(ui::Panel("StorePanel", canvas, false));
  Dialog(panel, {1160, 600}, "Store");
  // The component sits on the panel it also refers to as storePanel. The scene builder later finds
  // it through the panel with GetComponent, since only the panel is returned.
  auto* store = panel->AddComponent<Store>();
  store->storePanel = panel;
  store->coinsText = CoinBalance("StoreCoinsText", panel);
  auto* offer = ui::Place(ui::Panel("Offer", panel), ui::kTop, {600, 40}, {0, -150});
  // In the 600 wide line the caption is right-aligned and ends at 400, and the time is
  // left-aligned from 410. The two thus meet at a fixed point and the caption does not shift as
  // the time's length changes.
  auto* offerCaption =
      ui::Fill(ui::Label("Caption", offer, "Special offer ends in", style::kBody), 0, 0, 200, 0);
  offerCaption->alignment = engine::Text::Align::Right;
  store->specialOfferTime =
      ui::Fill(ui::Label("SpecialOfferTime", offer, "", style::kHeading), 410);
  store->specialOfferTime->color = style::kGold;
  store->specialOfferTime->alignment = engine::Text::Align::Left;
  // Placed on the line that holds both texts, so it goes on checking while the caption is switched
  // off.
  auto* showOffer = offer->AddComponent<OfferCaption>();
  showOffer->caption = offerCaption;
  showOffer->time = store->specialOfferTime;

  auto* packs = ui::Place(ui::Panel("Packs", panel), ui::kCenter, {1080, 300}, {0, -30});
  ui::Group(packs, Kind::Horizontal, 20);
  // The four arrays here are read with one index and must keep the same order. Index 0 gives the
  // pack "Handful", its text "500 coins", the field reward1Text and the method RewardCoinPack1.
  // The coin amounts are only display text; what is paid is up to the Store method.
  const char* rewards[] = {"500 coins", "4000 coins", "10000 coins", "15000 coins"};
  const char* names[] = {"Handful", "Pouch", "Chest", "Vault"};
  // Addresses of the store's own fields, so that the loop can assign each new label through them.
  engine::Ref<engine::Text>* labels[] = {&store->reward1Text, &store->reward2Text,
                                         &store->reward3Text, &store->reward4Text};
  void (Store::*picks[])() = {&Store::RewardCoinPack1, &Store::RewardCoinPack2,
                              &Store::RewardCoinPack3, &Store::RewardCoinPack4};
  // Four cards of 250 with three gaps of 20 take 1060 of the 1080 wide row.
  for (int i = 0; i < 4; ++i) {
    auto* card = ui::Picture("Pack" + std::to_string(i + 1), packs);
    card->color = style::kCard;
    ui::Rect(&card->gameObject()).sizeDelta = {250, 300};
    auto* c = &card->gameObject();
    Caption(c, names[i], ui::kTop, {240, 40}, {0, -12}, style::kHeading);
    ui::Place(ui::Icon("CoinIcon", c, ui::CoinSprite()), ui::kTop, {56, 56}, {0, -60});
    Caption(c, rewards[i], ui::kTop, {240, 34}, {0, -122})->color = style::kGold;
    Caption(c, "Videos watched", ui::kTop, {240, 28}, {0, -160}, style::kSmall)->color =
        style::kMuted;
    *labels[i] =
        ui::Place(ui::Label("Reward" + std::to_string(i + 1) + "Text", c, "", style::kBody),
                  ui::kTop, {240, 30}, {0, -188});
    // Copied out of the local array because the button's action runs long after this function has
    // returned. A reference to the array would then point at nothing.
    auto pick = picks[i];
    ui::Place(ui::MakeButton(
                  "CoinPack" + std::to_string(i + 1), c, [store, pick] { (store->*pick)(); },
                  "Watch", style::kGood),
              ui::kBottom, {200, 54}, {0, 14});
  }
  auto* close = ui::Place(
      ui::MakeButton(
          "CloseStore", panel, [store] { store->CloseStore(); }, "Close", style::kSecondary),
      ui::kBottom, {240, 60}, {0, 70});
  ui::Scope(panel, close);
  return panel;
}

// Takes the menu for the corner cross, which closes through MainMenu, while Back goes through
// Settings. The sound manager must not be null and must have its audio sources set up, since the
// sliders start from their volumes.
GameObject* BuildSettings(GameObject* canvas, MainMenu* menu, SoundManager* interfaceSound) {
  auto* panel = ui::Cover(ui::Panel("SettingsPanel", canvas, false));
  Dialog(panel, {1000, 620}, "Settings");
  auto* s = panel->AddComponent<Settings>();
  // Rows of choices: a label on the left, its buttons to the right of it.
  auto row = [&](const char* name, const char* label, float y) {
    auto* r = ui::Place(ui::Panel(name, panel), ui::kCenter, {900, 70}, {0, y});
    auto* caption = ui::Place(ui::Label("Caption", r, label, style::kBody), ui::kLeft, {240, 60});
    caption->alignment = engine::Text::Align::Left;
    return r;
  };
  // A highlight behind a choice (a gold edge round it) and a tick over its corner.
  auto highlight = [](const char* name, GameObject* parent, float x, Vec2 size) {
    // The frame is 10 larger than the choice in both directions and begins 5 earlier, so a gold
    // edge of 5 shows all round. For "Low" at 330 with width 160, it runs from 325 to 495 behind a
    // button that ends at 490.
    auto* frame = ui::Place(ui::Picture(name, parent), ui::kLeft, size + Vec2{10, 10}, {x - 5, 0});
    frame->color = style::kGold;
    frame->raycastTarget = false;
    // Hidden at first, like the ticks: which choice is marked is left to Settings, which gets a
    // pointer to each mark.
    frame->gameObject().SetActive(false);
    return &frame->gameObject();
  };
  auto tick = [](const char* name, GameObject* parent, float x) {
    auto* t = ui::Place(ui::Icon(name, parent, ui::TickSprite()), ui::kLeft, {30, 30}, {x, 22});
    t->gameObject().SetActive(false);
    return &t->gameObject();
  };
  auto choice = [](const char* name, GameObject* parent, std::function<void()> op,
                   const char* caption, float x, float width) {
    // The place x is the button's left edge within the row, the same measure highlight uses, so
    // both can be given the same numbers.
    return ui::Place(ui::MakeButton(name, parent, std::move(op), caption, style::kSecondary),
                     ui::kLeft, {width, 56}, {x, 0});
  };

  auto* quality = row("QualityRow", "Graphics quality", 170);
  // The highlights are made before the buttons of their row so that they are drawn behind them.
  // Made afterwards, they would cover the captions.
  s->lowQualityImage = highlight("LowQuality", quality, 330, {160, 56});
  s->mediumQualityImage = highlight("MediumQuality", quality, 500, {160, 56});
  s->highQualityImage = highlight("HighQuality", quality, 670, {160, 56});
  choice(
      "QualityDown", quality, [s] { s->DecreaseQuality(); }, "<", 250, 70);
  choice(
      "LowQualityButton", quality, [s] { s->SetLowQuality(); }, "Low", 330, 160);
  choice(
      "MediumQualityButton", quality, [s] { s->SetMediumQuality(); }, "Medium", 500, 160);
  choice(
      "HighQualityButton", quality, [s] { s->SetHighQuality(); }, "High", 670, 160);
  // The five buttons fill the row exactly: this last one begins at 840 and is 60 wide, which ends
  // at the row's 900.
  choice(
      "QualityUp", quality, [s] { s->IncreaseQuality(); }, ">", 840, 60);

  auto* controls = row("ControlsRow", "Controls", 80);
  s->buttonsHover = highlight("ButtonsHover", controls, 250, {200, 56});
  s->tiltHover = highlight("TiltHover", controls, 465, {200, 56});
  s->steeringHover = highlight("SteeringHover", controls, 680, {220, 56});
  choice(
      "ButtonsControl", controls, [s] { s->SetButtonsControl(); }, "Buttons", 250, 200);
  choice(
      "TiltControl", controls, [s] { s->SetTiltControl(); }, "Tilt", 465, 200);
  choice(
      "SteeringControl", controls, [s] { s->SetSteeringnsControl(); }, "Steering wheel", 680, 220);
  // Made after the buttons, so the ticks lie on top. The first starts at 432 and is 30 wide, so it
  // passes the button's edge at 450 by 12 and still ends before the next button at 465.
  s->buttonsTick = tick("ButtonsTick", controls, 250 + 200 - 18);
  s->tiltTick = tick("TiltTick", controls, 465 + 200 - 18);
  s->steeringTick = tick("SteeringTick", controls, 680 + 220 - 18);

  auto* soundRow = row("SoundRow", "Sound", -10);
  s->soundOnSprite = ui::SpeakerSprite(true);
  s->soundOffSprite = ui::SpeakerSprite(false);
  auto* sound = choice(
      "SoundButton", soundRow, [s] { s->SetSound(); }, "", 250, 120);
  // The button's face: a speaker, with or without its sound.
  s->soundImage = ui::Place(ui::Picture("SoundImage", &sound->gameObject()), ui::kCenter, {48, 48});
  // The picture lies on the button, so it must let taps through to it.
  s->soundImage->raycastTarget = false;
  s->soundImage->sprite = s->soundOnSprite;

  // Levels of the interface clips and of the music, beside the on/off switch.
  auto volume = [panel](const char* name, const char* label, float y,
                        const engine::Ref<engine::AudioSource>& source,
                        std::function<void(float)> set) {
    auto* r =
        ui::Place(ui::Panel(std::string(name) + "Row", panel), ui::kCenter, {900, 50}, {0, y});
    auto* caption = ui::Place(ui::Label("Caption", r, label, style::kBody), ui::kLeft, {240, 50});
    caption->alignment = engine::Text::Align::Left;
    auto* slider = ui::Place(ui::MakeSlider(name, r), ui::kLeft, {560, 26}, {250, 0});
    // The slider takes the volume the source has now, without raising its change event. It is set
    // before the listener is added, so opening the menu never counts as the player moving the
    // slider. With no source the slider keeps its default.
    if (auto* src = source.get()) slider->SetValueWithoutNotify(src->volume());
    slider->onValueChanged.Subscribe(std::move(set));
  };
  // The manager is not part of this panel, so the slider actions hold a checked reference to it
  // instead of a plain pointer. If it no longer resolves, moving a slider does nothing.
  engine::Ref<SoundManager> sm(interfaceSound);
  volume("SoundFxVolume", "Interface sounds", -90, interfaceSound->soundsAudioSource,
         [sm](float v) {
           if (auto* m = sm.get()) m->SetSoundFx(v);
         });
  volume("MusicVolume", "Music", -150, interfaceSound->bgAudioSource, [sm](float v) {
    if (auto* m = sm.get()) m->SetMusicFx(v);
  });
  auto* back = ui::Place(ui::MakeButton(
                             "SettingsBack", panel, [s] { s->Back(); }, "Back", style::kSecondary),
                         ui::kBottom, {240, 60}, {0, 70});
  ui::Place(
      ui::MakeButton(
          "CloseSettings", panel, [menu] { menu->CloseSettings(); }, "\u00d7", style::kDanger),
      ui::kTopRight, {56, 56}, {-150, -60});
  ui::Scope(panel, back);
  return panel;
}

// The opener is made earlier without an action; this builder gives it one and also hangs the
// notification badge on it.
AchievementsManager* BuildAchievements(GameObject* canvas, engine::Button* opener) {
  auto* panel = ui::Cover(ui::Panel("AchievementsPanel", canvas, false));
  // Above the strip a bottom banner takes.
  Dialog(panel, {1000, 620}, "Achievements", {0, 30});
  auto* am = panel->AddComponent<AchievementsManager>();
  auto* list = ui::Place(ui::Panel("List", panel), ui::kCenter, {920, 422}, {0, 39});
  // Seven cards of 56 with six gaps of 5 come to 422, exactly the list's height. An eighth
  // achievement needs lower cards or a taller list.
  ui::Group(list, Kind::Vertical, 5);
  for (int i = 0; i < static_cast<int>(kAchievementRewards.size()); ++i) {
    const auto& text = kAchievementTexts[static_cast<size_t>(i)];
    auto* card = ui::Picture("Achievement" + std::to_string(i), list);
    card->color = style::kCard;
    ui::Rect(&card->gameObject()).sizeDelta = {920, 56};
    auto* row = &card->gameObject();
    auto* title = ui::Place(ui::Label("AchievementTitle", row, text.title, style::kBody), ui::kLeft,
                            {330, 34}, {16, 11});
    title->alignment = engine::Text::Align::Left;
    auto* goal = ui::Place(ui::Label("Goal", row, text.goal, style::kSmall), ui::kLeft, {400, 26},
                           {16, -14});
    goal->alignment = engine::Text::Align::Left;
    goal->color = style::kMuted;
    const int reward = kAchievementRewards[static_cast<size_t>(i)];
    ui::Place(ui::Icon("CoinIcon", row, ui::CoinSprite()), ui::kCenter, {30, 30}, {60, 0});
    auto* coins = ui::Place(ui::Label("Reward", row, std::to_string(reward), style::kBody),
                            ui::kCenter, {140, 34}, {150, 0});
    coins->color = style::kGold;
    coins->alignment = engine::Text::Align::Left;
    // Collects the parts of one row for the manager. Its position in the manager's list is the
    // same number that the row's Claim button passes to ClaimAchievement.
    Achievements a;
    a.claimButton = &ui::Place(ui::MakeButton(
                                   "Claim" + std::to_string(i), row,
                                   [am, i] { am->ClaimAchievement(i); }, "Claim", style::kGood),
                               ui::kRight, {170, 48}, {-12, 0})
                         ->gameObject();
    // Shares the right end of the row with the Claim button. It covers 12 to 162 from the right
    // edge, and the tick begins at 170, just to its left.
    auto* claimed = ui::Place(ui::Label("Claimed", row, "Claimed", style::kBody), ui::kRight,
                              {150, 48}, {-12, 0});
    claimed->color = style::kGood;
    claimed->gameObject().SetActive(false);
    a.claimedImage = &claimed->gameObject();
    auto* tick =
        ui::Place(ui::Icon("Tick", row, ui::TickSprite()), ui::kRight, {36, 36}, {-170, 0});
    tick->gameObject().SetActive(false);
    a.tick = &tick->gameObject();
    // The amount shown on the row and the amount given to the manager come from the same constant,
    // so they cannot differ.
    a.reward = reward;
    am->achievements.push_back(a);
  }
  // The badge sits on the front panel's achievements button.
  auto* badge = ui::Place(ui::Picture("AchievementNotification", &opener->gameObject()),
                          ui::kTopRight, {30, 30}, {8, 8});
  badge->color = style::kDanger;
  // Without this, a tap on the corner under the badge would not reach the button.
  badge->raycastTarget = false;
  ui::Fill(ui::Label("Mark", &badge->gameObject(), "!", style::kBody));
  badge->gameObject().SetActive(false);
  am->notification = &badge->gameObject();
  auto* back = ui::Place(ui::MakeButton(
                             "AchievementsBack", panel, [panel] { engine::SetShown(panel, false); },
                             "Back", style::kSecondary),
                         ui::kBottom, {240, 56}, {0, 100});
  ui::Scope(panel, back);
  // Opening and closing only show and hide the panel; no method of the manager is called for
  // either.
  opener->onClick.AddListener([panel] { engine::SetShown(panel, true); });
  return am;
}

void BuildDailyRewards(GameObject* canvas, engine::Button* opener) {
  auto* obj = GameObject::Create("DailyRewards", &canvas->transform());
  // The calendar component sits on an object of its own that stays active, and only the panel
  // below it is hidden. It is therefore there to be opened while its panel is closed.
  auto* calendar = obj->AddComponent<engine::DailyRewards>();
  auto* panel = ui::Cover(ui::Panel("DailyRewardsPanel", obj, false));
  Dialog(panel, {1140, 520}, "Daily Rewards");
  calendar->panel = panel;
  auto* week = ui::Place(ui::Panel("Week", panel), ui::kCenter, {1080, 220}, {0, 40});
  // Seven cards of 144 with six gaps of 12 are exactly the row's 1080.
  ui::Group(week, Kind::Horizontal, 12);
  // Days count from 1, so the prize text is taken at d - 1: day 4 reads index 3, "Cash mode",
  // which agrees with the hint on the Cash Hunt mode. kDayPrizes must have a text for each of
  // kDays.
  for (int d = 1; d <= engine::DailyRewardCalendar::kDays; ++d) {
    auto* card = ui::Picture("Day" + std::to_string(d), week);
    card->color = style::kCard;
    ui::Rect(&card->gameObject()).sizeDelta = {144, 220};
    auto* day = &card->gameObject();
    // Due today: a gold edge behind the card's content.
    auto* due = ui::Fill(ui::Panel("Due", day, false));
    ui::Fill(ui::Picture("Edge", due))->color = style::kGold;
    // Inset by 4 on every side and in the card's own colour, so only a 4 unit rim of the gold
    // picture below remains visible.
    ui::Fill(ui::Picture("Inside", due), 4, 4, 4, 4)->color = style::kCard;
    Caption(due, "Today", ui::kBottom, {140, 28}, {0, 8}, style::kSmall)->color = style::kGold;
    Caption(day, "Day " + std::to_string(d), ui::kTop, {140, 36}, {0, -10}, style::kBody);
    Caption(day, kDayPrizes[static_cast<size_t>(d - 1)], ui::kCenter, {136, 70}, {0, 0},
            style::kSmall);
    // Made last, so that the half-transparent veil dims the day's texts and the tick stands on top
    // of them.
    auto* claimed = ui::Fill(ui::Panel("Claimed", day, false));
    ui::Fill(ui::Picture("Veil", claimed))->color = {0, 0, 0, 0.5f};
    ui::Place(ui::Icon("Tick", claimed, ui::TickSprite()), ui::kCenter, {56, 56});
    // Added in day order: entry 0 holds the two markers of day 1. Both start hidden and are left
    // to the calendar to show.
    calendar->days.push_back({claimed, due});
  }
  calendar->claimButton = ui::Place(
      ui::MakeButton(
          "ClaimPrize", panel, [calendar] { calendar->ClaimPrize(); }, "Claim", style::kGood),
      ui::kBottom, {260, 60}, {-150, 120});
  // The buttons below reach from 120 to 180 above the panel's bottom, so the countdown at 205
  // clears them by 25.
  auto* next = ui::Place(ui::Panel("Countdown", panel), ui::kBottom, {500, 30}, {0, 205});
  calendar->countdownText = ui::Fill(ui::Label("DailyCountdown", next, "", style::kBody));
  calendar->countdownText->color = style::kGold;
  auto* close = ui::Place(ui::MakeButton(
                              "CloseDailyRewards", panel, [calendar] { calendar->Close(); },
                              "Close", style::kSecondary),
                          ui::kBottom, {260, 60}, {150, 120});
  ui::Scope(panel, close);
  // Brings the calendar back after it was closed, to see when the next prize is due.
  opener->onClick.AddListener([calendar] { calendar->Open(); });
}

void BuildMoreApps(GameObject* canvas, engine::Button* opener) {
  // The handler stays active with the menu: it fetches the descriptor and icons from the menu's
  // start, so the page has its app ready when opened, and its downloads go on while it is closed.
  auto* promo = ui::Panel("CrossPromotion", canvas);
  auto* page = promo->AddComponent<SelfCrossPromotionHandler>();
  auto* panel = ui::Cover(ui::Panel("MoreAppsPanel", promo, false));
  Dialog(panel, {760, 560}, "More From Us");
  page->PromoImage = ui::Place(ui::Picture("PromoImage", panel), ui::kCenter, {200, 200}, {0, 70});
  page->PromoImage->color = {1, 1, 1, 1};
  page->PromoTitle = ui::Place(ui::Label("PromoTitle", panel, "", style::kHeading), ui::kCenter,
                               {680, 40}, {0, -50});
  Caption(panel, "Our other games are waiting for you.\nOne tap takes you to the store.",
          ui::kCenter, {680, 70}, {0, -115}, style::kSmall)
      ->color = style::kMuted;
  // This button and the next are made without an action and handed to the page component, which
  // has them as fields; nothing is bound to them here.
  page->PlayBtn = ui::Place(ui::MakeButton("PromoPlay", panel, nullptr, "Play Now", style::kGood),
                            ui::kCenter, {240, 60}, {-130, -200});
  page->OkBtn = ui::Place(ui::MakeButton("PromoOk", panel, nullptr, "Get It"), ui::kCenter,
                          {240, 60}, {130, -200});
  // The cross is placed from the centre to sit in the window's corner: its right edge is at 358 of
  // 380 and its top at 258 of 280, so 22 from both sides.
  auto* close = ui::Place(ui::MakeButton(
                              "CloseMoreApps", panel, [panel] { engine::SetShown(panel, false); },
                              "\u00d7", style::kDanger),
                          ui::kCenter, {56, 56}, {330, 230});
  page->closeBtn = &close->gameObject();
  ui::Scope(panel, close);
  opener->onClick.AddListener([panel] { engine::SetShown(panel, true); });
}

}  // namespace

// Only registers the builder; no object is made by this call itself. The lambda captures nothing,
// so it depends on no local state that could be gone when the scene is built.
void RegisterMainMenuScene() {
  engine::World::Get().RegisterScene(Constants::mainMenuName, kMainMenuPosition, [] {
    // Made first because it is needed twice: for the music just below, and by BuildSettings, which
    // reads its volumes for the sliders.
    auto* sound = BuildInterfaceSound();
    // The menu's own music, from the moment the menu shows.
    auto* music = sound->bgAudioSource.get();
    music->clip = sounds::Clip("menu music", 0);
    music->loop = true;
    music->playOnAwake = true;
    GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
    auto* showAds = GameObject::Create("ShowAds");
    auto* facade = showAds->AddComponent<ShowAds_Varnok>();
    // Both ad panels start hidden and belong to the ad object, not to the menu's canvas.
    facade->simple = ui::Panel("AdSimple", showAds, false);
    facade->rewarded = ui::Panel("AdRewarded", showAds, false);

    auto* canvas = ui::Screen("Menu");
    auto* menu = canvas->AddComponent<MainMenu>();
    // The first child of the canvas, so all the screens are drawn over it. ShowroomBehind hides it
    // later to reveal the 3D models.
    auto* background = ui::Backdrop("Background", canvas, {0.07f, 0.09f, 0.14f, 1});
    background->raycastTarget = false;

    auto* main = ui::Panel("MainPanel", canvas);
    menu->mainPanel = main;
    ui::Title(main, "CAR COMBAT", 60)->fontSize = 64;
    menu->coinsText = CoinBalance("CoinsText", main);
    main->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::MainMenu;
    auto* play = ui::Place(ui::MakeButton(
                               "Play", main, [menu] { menu->Play(); }, "Play"),
                           ui::kCenter, {360, 96}, {0, 90});
    ui::CaptionOf(play)->fontSize = 44;
    // The second row under Play: the screens of the menu.
    auto* screens = ui::Place(ui::Panel("Screens", main), ui::kCenter, {1100, 70}, {0, -30});
    // Four buttons of 250 with three gaps of 16 take 1048 of the 1100 width.
    ui::Group(screens, Kind::Horizontal, 16);
    auto inRow = [](engine::Button* b) {
      ui::Rect(&b->gameObject()).sizeDelta = {250, 64};
      return b;
    };
    inRow(ui::MakeButton(
        "OpenStore", screens, [menu] { menu->OpenStore(); }, "Store"));
    // No action yet: BuildAchievements adds it once the panel to be shown exists. The Daily
    // Rewards and Our Apps buttons are completed by their builders in the same way.
    auto* achievements = inRow(ui::MakeButton("Achievements", screens, nullptr, "Achievements"));
    inRow(ui::MakeButton(
        "OpenSettings", screens, [menu] { menu->OpenSettings(); }, "Settings"));
    auto* daily = inRow(ui::MakeButton("OpenDailyRewards", screens, nullptr, "Daily Rewards"));
    // The third row: the world outside the game.
    auto* outside = ui::Place(ui::Panel("Outside", main), ui::kCenter, {1100, 60}, {0, -130});
    ui::Group(outside, Kind::Horizontal, 16);
    auto small = [&](const char* name, std::function<void()> op, const char* caption) {
      auto* b = ui::MakeButton(name, outside, std::move(op), caption, style::kSecondary);
      // The group arranges these by their size, so each button gets the same one; the row is a
      // little lower than the one above it.
      ui::Rect(&b->gameObject()).sizeDelta = {250, 56};
      return b;
    };
    small(
        "MoreGame", [menu] { menu->MoreGame(); }, "More Games");
    auto* moreApps = small("MoreApps", nullptr, "Our Apps");
    small(
        "RateUs", [menu] { menu->RateUs(); }, "Rate Us");
    small(
        "PrivacyPolicy", [menu] { menu->OpenPrivacyPolicy(); }, "Privacy Policy");
    auto* quitButton =
        ui::Place(ui::MakeButton(
                      "Quit", main, [menu] { menu->Quit(); }, "Quit", style::kDanger),
                  ui::kBottomLeft, {180, 56}, {24, 24});
    ui::Scope(main, quitButton);

    // Made before the vehicle selection, which takes this panel as a parameter.
    auto* modes = ui::Panel("ModePanel", canvas, false);
    menu->modePanel = modes;
    ui::Title(modes, "Choose a Mode", 50);
    auto* cards = ui::Place(ui::Panel("Modes", modes), ui::kCenter, {1180, 260}, {0, 30});
    ui::Group(cards, Kind::Horizontal, 20);
    auto mode = [&](const char* name, int number, const char* caption, const char* hint) {
      auto op = [menu, number] { menu->SelectMode(number); };
      // The hint decides the kind of button: one with text, such as "Unlock level 3", gives a
      // locked button that shows it, and one that ends at its first character gives a plain
      // button. The hint is read at once, so it must not be null.
      auto* b = *hint ? ui::LockedButton(name, cards, op, caption, hint)
                      : ui::MakeButton(name, cards, op, caption);
      ui::Rect(&b->gameObject()).sizeDelta = {275, 240};
      ui::CaptionOf(b)->fontSize = style::kHeading;
      return b;
    };
    // The number is what SelectMode receives, so it must stay with its mode even if the cards
    // change places. The hints are only words; the conditions themselves are not checked here.
    menu->arcadeModeBtn = &mode("ArcadeMode", 0, "Arcade", "")->gameObject();
    menu->survivalModeBtn = &mode("SurvivalMode", 1, "Survival", "Unlock level 3")->gameObject();
    menu->freeModeBtn = &mode("FreeMode", 2, "Free Ride", "Unlock level 6")->gameObject();
    // This field keeps the button itself, where the other three keep the button's object.
    menu->coinsMode = mode("CashMode", 3, "Cash Hunt", "Daily reward, day 4");
    ui::Place(
        ui::MakeButton(
            "Vehicles", modes, [menu] { menu->OpenBikesPanel(); }, "Vehicles", style::kSecondary),
        ui::kBottomRight, {230, 60}, {-40, 40});
    auto* modeBack = ui::Place(ui::MakeButton(
                                   "ModeBack", modes, [menu] { menu->BackFromModeSelection(); },
                                   "Back", style::kSecondary),
                               ui::kBottomLeft, {230, 60}, {40, 40});
    ui::Scope(modes, modeBack);

    auto* vs = BuildVehicleSelection(canvas, modes);
    // Sits on the canvas and not on the vehicle panel, because it also has to run while that panel
    // is hidden in order to bring the background back.
    auto* behind = canvas->AddComponent<ShowroomBehind>();
    behind->background = &background->gameObject();
    behind->vehicleScreen = &vs->gameObject();
    menu->vehicleSelectionPanel = &vs->gameObject();
    // The vehicle and level screens lead to each other. The level screen gets the vehicle panel as
    // it is built, and the next line closes the circle, which is only possible now that both
    // exist.
    auto* ls = BuildLevelSelection(canvas, &vs->gameObject());
    vs->levelSelectionPanel = &ls->gameObject();
    auto* store = BuildStore(canvas);
    // One store panel serves both the main menu and the vehicle screen.
    menu->storePanel = store;
    vs->storePanel = store;
    auto* loading = ui::Cover(ui::Panel("LoadingPanel", canvas, false));
    // Fully opaque, so nothing of the menu shows through while the next scene loads.
    loading->GetComponent<engine::Image>()->color = {0.05f, 0.06f, 0.1f, 1};
    Caption(loading, "Loading\u2026", ui::kCenter, {600, 60}, {0, 40}, style::kTitle);
    auto* loadingBar = ui::Place(ui::FillBar("LoadingBar", loading, style::kPrimary), ui::kCenter,
                                 {600, 24}, {0, -30});
    loading->AddComponent<LoadingBar>()->bar = loadingBar;
    // Both the vehicle and the level screen use this one loading cover. It is made after them, so
    // it is drawn over whichever opens it.
    vs->loadingPanel = loading;
    ls->loadingPanel = loading;
    menu->settingsPanel = BuildSettings(canvas, menu, sound);
    // The store's own open, which also begins its offer countdown.
    ui::Place(ui::MakeButton(
                  "SpecialOffer", main,
                  [store] {
                    if (auto* s = store->GetComponent<Store>()) s->OpenStore();
                  },
                  "Special Offer", style::kGood),
              ui::kBottomRight, {240, 56}, {-24, 24});
    // Needs the button made earlier in the main panel, both for the action that opens the screen
    // and as the place of the badge.
    menu->achievementsManager = BuildAchievements(canvas, achievements);
    BuildMoreApps(canvas, moreApps);

    auto* quit = ui::Cover(ui::Panel("QuitPanel", canvas, false));
    Dialog(quit, {600, 300}, "Quit the Game?");
    menu->quitPanel = quit;
    Caption(quit, "Your progress is saved.", ui::kCenter, {540, 40}, {0, 10})->color =
        style::kMuted;
    auto* no = ui::Place(ui::MakeButton(
                             "QuitNo", quit, [menu] { menu->QuitNo(); }, "Stay", style::kSecondary),
                         ui::kCenter, {220, 60}, {-125, -85});
    ui::Place(ui::MakeButton(
                  "QuitYes", quit, [menu] { menu->QuitYes(); }, "Quit", style::kDanger),
              ui::kCenter, {220, 60}, {125, -85});
    ui::Scope(quit, no);

    // Built after the other screens, so the calendar is drawn over them when it opens; only the
    // policy panel comes later.
    BuildDailyRewards(canvas, daily);

    // Last, so it covers everything else until the player answers.
    auto* policy = ui::Cover(ui::Panel("PolicyPanel", canvas, false));
    Dialog(policy, {900, 520}, "Privacy Policy");
    Caption(policy,
            "We use your device's advertising identifier to show ads\n"
            "that keep this game free, and we store your progress\n"
            "on this device. Read the full policy from the menu's\n"
            "Privacy Policy button at any time.\n\n"
            "Do you accept the privacy policy?",
            ui::kCenter, {820, 240}, {0, 20}, style::kBody);
    // Hidden when built and handed to the menu, which has both the panel and the handlers for the
    // two answers.
    menu->policyPanel = policy;
    ui::Place(ui::MakeButton(
                  "AcceptPolicy", policy, [menu] { menu->AcceptPolicy(); }, "Accept", style::kGood),
              ui::kCenter, {260, 64}, {-150, -190});
    ui::Place(ui::MakeButton(
                  "DeclinePolicy", policy, [menu] { menu->DeclinePolicy(); }, "Decline",
                  style::kSecondary),
              ui::kCenter, {260, 64}, {150, -190});
  });
}

}  // namespace game::scenes
