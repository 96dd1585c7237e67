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
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;
namespace ui = scenes::ui;

// Coins paid by each achievement, by its number.
constexpr std::array<int, 7> kAchievementRewards{2000, 3000, 5000, 8000, 10000, 15000, 25000};

// The store and the loading panel are made after it and handed over then: a panel made later is
// drawn over it, and both have to be when they open from here.
VehicleSelection* BuildVehicleSelection(GameObject* canvas, GameObject* modePanel) {
  auto* panel = ui::Cover(ui::Panel("VehicleSelectionPanel", canvas, false));
  auto* vs = panel->AddComponent<VehicleSelection>();
  auto* models = ui::Panel("Models", panel);
  for (size_t i = 0; i < content::kVehicles.size(); ++i) {
    const auto& v = content::kVehicles[i];
    auto* model = ui::Panel(std::string("Model ") + v.name, models, false);
    model->AddComponent<engine::MeshRenderer>()->mesh = v.name;
    vs->vehicles.push_back(model);
    vs->prices.push_back(v.price);
    vs->race.push_back(v.race);
    vs->brake.push_back(v.brake);
    vs->handling.push_back(v.handling);
  }
  vs->selectButton = &ui::MakeButton("Select", panel, [vs] { vs->Continue(); })->gameObject();
  vs->buyButton = &ui::MakeButton("Buy", panel, [vs] { vs->BuyVehicle(); })->gameObject();
  // Set up for vehicle 0, which is always owned: select, no buy.
  vs->buyButton->SetActive(false);
  vs->priceText = ui::Label("PriceText", panel);
  vs->coinsText = ui::Label("CoinsText", panel);
  vs->nextButton = &ui::MakeButton("Next", panel, [vs] { vs->Next(); })->gameObject();
  vs->prevButton = &ui::MakeButton("Previous", panel, [vs] { vs->Previous(); })->gameObject();
  vs->raceFillBar = ui::FillBar("RaceBar", panel);
  vs->brakeFillBar = ui::FillBar("BrakeBar", panel);
  vs->handlingFillBar = ui::FillBar("HandlingBar", panel);
  ui::MakeButton("VehicleStore", panel, [vs] { vs->OpenStore(); });
  ui::MakeButton("VehicleBack", panel, [vs] { vs->Back(); });
  // After the screen's own buttons, so it covers them all.
  auto* cash = ui::Cover(ui::Panel("NotEnoughCashPanel", panel, false));
  ui::MakeButton("CloseNotEnoughCash", cash, [vs] { vs->CloseNotEnoughCashPanel(); });
  ui::MakeButton("CashToStore", cash, [vs] { vs->OpenStore(); });
  vs->notEnoughCashPanel = cash;
  vs->modeSelectionPanel = modePanel;
  panel->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Selection;
  return vs;
}

LevelSelection* BuildLevelSelection(GameObject* canvas, GameObject* vehiclePanel) {
  auto* panel = ui::Cover(ui::Panel("LevelSelectionPanel", canvas, false));
  auto* ls = panel->AddComponent<LevelSelection>();
  for (int i = 0; i < content::kLevelCount; ++i)
    ls->levelButtons.push_back(
        ui::LockedButton("Level" + std::to_string(i + 1), panel, [ls, i] { ls->SelectLevel(i); }));
  ui::MakeButton("LevelBack", panel, [ls] { ls->Back(); });
  ls->vehicleSelectionPanel = vehiclePanel;
  panel->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Selection;
  return ls;
}

GameObject* BuildStore(GameObject* canvas) {
  auto* panel = ui::Cover(ui::Panel("StorePanel", canvas, false));
  auto* store = panel->AddComponent<Store>();
  store->storePanel = panel;
  store->coinsText = ui::Label("StoreCoinsText", panel);
  store->reward1Text = ui::Label("Reward1Text", panel);
  store->reward2Text = ui::Label("Reward2Text", panel);
  store->reward3Text = ui::Label("Reward3Text", panel);
  store->reward4Text = ui::Label("Reward4Text", panel);
  store->specialOfferTime = ui::Label("SpecialOfferTime", panel);
  ui::MakeButton("CoinPack1", panel, [store] { store->RewardCoinPack1(); });
  ui::MakeButton("CoinPack2", panel, [store] { store->RewardCoinPack2(); });
  ui::MakeButton("CoinPack3", panel, [store] { store->RewardCoinPack3(); });
  ui::MakeButton("CoinPack4", panel, [store] { store->RewardCoinPack4(); });
  ui::MakeButton("CloseStore", panel, [store] { store->CloseStore(); });
  return panel;
}

GameObject* BuildSettings(GameObject* canvas, MainMenu* menu, SoundManager* interfaceSound) {
  auto* panel = ui::Cover(ui::Panel("SettingsPanel", canvas, false));
  auto* s = panel->AddComponent<Settings>();
  s->lowQualityImage = ui::Panel("LowQuality", panel, false);
  s->mediumQualityImage = ui::Panel("MediumQuality", panel, false);
  s->highQualityImage = ui::Panel("HighQuality", panel, false);
  s->tiltHover = ui::Panel("TiltHover", panel, false);
  s->tiltTick = ui::Panel("TiltTick", panel, false);
  s->buttonsHover = ui::Panel("ButtonsHover", panel, false);
  s->buttonsTick = ui::Panel("ButtonsTick", panel, false);
  s->steeringHover = ui::Panel("SteeringHover", panel, false);
  s->steeringTick = ui::Panel("SteeringTick", panel, false);
  auto face = [](const char* name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    return sprite;
  };
  s->soundOnSprite = face("SoundOn");
  s->soundOffSprite = face("SoundOff");
  ui::MakeButton("QualityDown", panel, [s] { s->DecreaseQuality(); });
  ui::MakeButton("QualityUp", panel, [s] { s->IncreaseQuality(); });
  ui::MakeButton("LowQualityButton", panel, [s] { s->SetLowQuality(); });
  ui::MakeButton("MediumQualityButton", panel, [s] { s->SetMediumQuality(); });
  ui::MakeButton("HighQualityButton", panel, [s] { s->SetHighQuality(); });
  ui::MakeButton("ButtonsControl", panel, [s] { s->SetButtonsControl(); });
  ui::MakeButton("TiltControl", panel, [s] { s->SetTiltControl(); });
  ui::MakeButton("SteeringControl", panel, [s] { s->SetSteeringnsControl(); });
  auto* sound = ui::MakeButton("SoundButton", panel, [s] { s->SetSound(); });
  s->soundImage = ui::Picture("SoundImage", &sound->gameObject());  // the button's face
  ui::MakeButton("SettingsBack", panel, [s] { s->Back(); });
  ui::MakeButton("CloseSettings", panel, [menu] { menu->CloseSettings(); });
  // Levels of the interface clips and of the music, beside the on/off switch.
  auto volume = [panel](const char* name, const engine::Ref<engine::AudioSource>& source,
                        std::function<void(float)> set) {
    auto* slider = ui::MakeSlider(name, panel);
    if (auto* s = source.get()) slider->SetValueWithoutNotify(s->volume());
    slider->onValueChanged.Subscribe(std::move(set));
  };
  engine::Ref<SoundManager> sm(interfaceSound);
  volume("SoundFxVolume", interfaceSound->soundsAudioSource, [sm](float v) {
    if (auto* s = sm.get()) s->SetSoundFx(v);
  });
  volume("MusicVolume", interfaceSound->bgAudioSource, [sm](float v) {
    if (auto* s = sm.get()) s->SetMusicFx(v);
  });
  return panel;
}

AchievementsManager* BuildAchievements(GameObject* canvas, GameObject* mainPanel) {
  auto* panel = ui::Cover(ui::Panel("AchievementsPanel", canvas, false));
  auto* am = panel->AddComponent<AchievementsManager>();
  for (int i = 0; i < static_cast<int>(kAchievementRewards.size()); ++i) {
    auto* row = ui::Panel("Achievement" + std::to_string(i), panel);
    Achievements a;
    a.claimButton = &ui::MakeButton("Claim" + std::to_string(i), row, [am, i] {
                       am->ClaimAchievement(i);
                     })->gameObject();
    a.claimedImage = ui::Panel("Claimed", row, false);
    a.tick = ui::Panel("Tick", row, false);
    a.reward = kAchievementRewards[static_cast<size_t>(i)];
    am->achievements.push_back(a);
  }
  am->notification = ui::Panel("AchievementNotification", mainPanel, false);
  ui::MakeButton("AchievementsBack", panel, [panel] { engine::SetShown(panel, false); });
  ui::MakeButton("Achievements", mainPanel, [panel] { engine::SetShown(panel, true); });
  return am;
}

void BuildDailyRewards(GameObject* canvas, GameObject* mainPanel) {
  auto* obj = GameObject::Create("DailyRewards", &canvas->transform());
  auto* calendar = obj->AddComponent<engine::DailyRewards>();
  auto* panel = ui::Cover(ui::Panel("DailyRewardsPanel", obj, false));
  calendar->panel = panel;
  for (int d = 1; d <= engine::DailyRewardCalendar::kDays; ++d) {
    auto* day = ui::Panel("Day" + std::to_string(d), panel);
    calendar->days.push_back({ui::Panel("Claimed", day, false), ui::Panel("Due", day, false)});
  }
  calendar->claimButton =
      ui::MakeButton("ClaimPrize", panel, [calendar] { calendar->ClaimPrize(); });
  calendar->countdownText = ui::Label("DailyCountdown", panel);
  ui::MakeButton("CloseDailyRewards", panel, [calendar] { calendar->Close(); });
  // Brings the calendar back after it was closed, to see when the next prize is due.
  ui::MakeButton("OpenDailyRewards", mainPanel, [calendar] { calendar->Open(); });
}

void BuildMoreApps(GameObject* canvas, GameObject* mainPanel) {
  // The handler stays active with the menu: it fetches the descriptor and icons from the menu's
  // start, so the page has its app ready when opened, and its downloads go on while it is closed.
  auto* promo = ui::Panel("CrossPromotion", canvas);
  auto* page = promo->AddComponent<SelfCrossPromotionHandler>();
  auto* panel = ui::Cover(ui::Panel("MoreAppsPanel", promo, false));
  page->PromoImage = ui::Picture("PromoImage", panel);
  page->PlayBtn = ui::MakeButton("PromoPlay", panel, nullptr);
  page->OkBtn = ui::MakeButton("PromoOk", panel, nullptr);
  page->closeBtn = &ui::MakeButton("CloseMoreApps", panel, [panel] {
                      engine::SetShown(panel, false);
                    })->gameObject();
  ui::MakeButton("MoreApps", mainPanel, [panel] { engine::SetShown(panel, true); });
}

}  // namespace

void RegisterMainMenuScene() {
  engine::World::Get().RegisterScene(Constants::mainMenuName, kMainMenuPosition, [] {
    auto* sound = BuildInterfaceSound();
    // The menu's own music, from the moment the menu shows.
    auto* music = sound->bgAudioSource.get();
    music->clip = sounds::Clip("menu music", 0);
    music->loop = true;
    music->playOnAwake = true;
    GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
    auto* showAds = GameObject::Create("ShowAds");
    auto* facade = showAds->AddComponent<ShowAds_Varnok>();
    facade->simple = ui::Panel("AdSimple", showAds, false);
    facade->rewarded = ui::Panel("AdRewarded", showAds, false);

    auto* canvas = ui::Screen("Menu");
    auto* menu = canvas->AddComponent<MainMenu>();

    auto* main = ui::Panel("MainPanel", canvas);
    menu->mainPanel = main;
    menu->coinsText = ui::Label("CoinsText", main);
    main->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::MainMenu;
    ui::MakeButton("Play", main, [menu] { menu->Play(); });
    ui::MakeButton("OpenStore", main, [menu] { menu->OpenStore(); });
    ui::MakeButton("OpenSettings", main, [menu] { menu->OpenSettings(); });
    ui::MakeButton("RateUs", main, [menu] { menu->RateUs(); });
    ui::MakeButton("MoreGame", main, [menu] { menu->MoreGame(); });
    ui::MakeButton("PrivacyPolicy", main, [menu] { menu->OpenPrivacyPolicy(); });
    ui::MakeButton("Quit", main, [menu] { menu->Quit(); });

    auto* modes = ui::Panel("ModePanel", canvas, false);
    menu->modePanel = modes;
    menu->arcadeModeBtn =
        &ui::MakeButton("ArcadeMode", modes, [menu] { menu->SelectMode(0); })->gameObject();
    menu->survivalModeBtn =
        &ui::LockedButton("SurvivalMode", modes, [menu] { menu->SelectMode(1); })->gameObject();
    menu->freeModeBtn =
        &ui::LockedButton("FreeMode", modes, [menu] { menu->SelectMode(2); })->gameObject();
    menu->coinsMode = ui::LockedButton("CashMode", modes, [menu] { menu->SelectMode(3); });
    ui::MakeButton("Vehicles", modes, [menu] { menu->OpenBikesPanel(); });
    ui::MakeButton("ModeBack", modes, [menu] { menu->BackFromModeSelection(); });

    auto* vs = BuildVehicleSelection(canvas, modes);
    menu->vehicleSelectionPanel = &vs->gameObject();
    auto* ls = BuildLevelSelection(canvas, &vs->gameObject());
    vs->levelSelectionPanel = &ls->gameObject();
    auto* store = BuildStore(canvas);
    menu->storePanel = store;
    vs->storePanel = store;
    auto* loading = ui::Cover(ui::Panel("LoadingPanel", canvas, false));
    vs->loadingPanel = loading;
    ls->loadingPanel = loading;
    menu->settingsPanel = BuildSettings(canvas, menu, sound);
    // The store's own open, which also begins its offer countdown.
    ui::MakeButton("SpecialOffer", main, [store] {
      if (auto* s = store->GetComponent<Store>()) s->OpenStore();
    });
    menu->achievementsManager = BuildAchievements(canvas, main);
    BuildMoreApps(canvas, main);

    auto* quit = ui::Cover(ui::Panel("QuitPanel", canvas, false));
    menu->quitPanel = quit;
    ui::MakeButton("QuitYes", quit, [menu] { menu->QuitYes(); });
    ui::MakeButton("QuitNo", quit, [menu] { menu->QuitNo(); });

    BuildDailyRewards(canvas, main);

    // Last, so it covers everything else until the player answers.
    auto* policy = ui::Cover(ui::Panel("PolicyPanel", canvas, false));
    menu->policyPanel = policy;
    ui::MakeButton("AcceptPolicy", policy, [menu] { menu->AcceptPolicy(); });
    ui::MakeButton("DeclinePolicy", policy, [menu] { menu->DeclinePolicy(); });
  });
}

}  // namespace game::scenes
