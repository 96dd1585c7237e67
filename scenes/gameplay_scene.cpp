#include "scenes/gameplay_scene.h"

#include <string>

#include "actors/ai_group.h"
#include "actors/animation_action_trigger.h"
#include "actors/balance_car.h"
#include "actors/break_window.h"
#include "actors/coins_rotator.h"
#include "actors/destroy_after_time.h"
#include "actors/enemy_dead_ai.h"
#include "actors/items.h"
#include "actors/particles_effect_near_to_player.h"
#include "actors/pc_weapon_fire_system.h"
#include "actors/pick_up.h"
#include "actors/pick_ups_handler.h"
#include "actors/player_dead.h"
#include "actors/reward_on_death.h"
#include "actors/rotate_ui.h"
#include "actors/sound_manager.h"
#include "actors/sound_manger_gp.h"
#include "actors/text_gradient.h"
#include "ads/adscaller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/audio.h"
#include "platform/audio/engine_sound.h"
#include "platform/camera_fx.h"
#include "platform/car_input.h"
#include "platform/engine.h"
#include "platform/indicators.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "platform/wheels.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "scenes/arena.h"
#include "scenes/content.h"
#include "scenes/effects.h"
#include "scenes/interface_sound.h"
#include "scenes/kill_effects.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"
#include "scenes/vehicle_models.h"

namespace game::scenes {

namespace {

using engine::GameObject;
using LevelType = LevelController::LevelType;

const Constants kConstants{};

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds = 1.0f) {
  return sounds::Clip(name, seconds);
}

// A world sound on the object: heard from there, fading with distance.
engine::AudioSource* WorldSound(GameObject& obj, engine::ClipRef clip = nullptr,
                                bool playOnAwake = false) {
  auto* s = obj.AddComponent<engine::AudioSource>();
  s->spatial = true;
  s->clip = std::move(clip);
  s->playOnAwake = playOnAwake;
  return s;
}

// Every car sounds its own engine; the player's also boosts audibly.
void EngineSound(GameObject& root, const std::string& car, bool boost) {
  auto* sound = root.AddComponent<engine::EngineSound>();
  sound->engineClip = sounds::EngineLoop(car);
  if (boost) sound->boostClip = Clip("nos boost", 0.9f);
}

GameObject* Hidden(const std::string& name, GameObject& parent) {
  auto* o = GameObject::Create(name, &parent.transform());
  o->SetActive(false);
  return o;
}

// An effect object that plays each time it is shown.
GameObject* HiddenEffect(const std::string& name, GameObject& parent,
                         const engine::ParticleLook& look) {
  auto* o = Hidden(name, parent);
  auto* effect = o->AddComponent<engine::ParticleSystem>();
  effect->playOnAwake = true;
  effect->duration = 2;  // as long as the effect object is shown
  effect->look = look;
  return o;
}

// The player's health bar watches for the danger zone and makes the one health offer of the
// mission there; a hit that kills outright makes none, nor does anything after the mission ended.
class DangerZoneWatch : public engine::Component {
 public:
  static constexpr float kDangerFraction = 0.25f;

  void OnUpdate() override {
    auto* registry = GameObjectsContainer::Instance();
    auto* state = GameStateHandler::Instance();
    if (!registry || !state || state->recoveryHealthPanelPopUpFlag) return;
    if (state->isLevelWinCalledFlag || state->isLevelFailedCalledFlag) return;
    auto* player = registry->player.get();
    auto* damage = player ? player->GetComponent<engine::Damage>() : nullptr;
    if (!damage || damage->hitPoints <= 0 ||
        damage->hitPoints > kDangerFraction * static_cast<float>(damage->maxHitPoints))
      return;
    if (auto* gc = registry->gameController.get()) gc->IsNearToDieDangerHealthZone();
  }
};

// On the won panel: "Next" is offered only when the next load has a level to create; after the
// last arcade level it would open an empty mission.
class NextLevelGate : public engine::Component {
 public:
  engine::Ref<engine::Button> next;
  size_t levelCount = 0;

  void OnEnable() override {
    auto* button = next.get();
    if (!button) return;
    const int level = PlayerPrefsHandler::SelectedLevel();
    button->interactable = PlayerPrefsHandler::SelectedMode() != 0 ||
                           (level + 1 >= 0 && static_cast<size_t>(level + 1) < levelCount);
  }
};

engine::WeaponLauncher* Launcher(const std::string& name, GameObject& car,
                                 const std::string& targetTag, int damage, float fireRate) {
  auto* gun = GameObject::Create(name, &car.transform())->AddComponent<engine::WeaponLauncher>();
  gun->targetTags = {targetTag};
  gun->damage = damage;
  gun->fireRate = fireRate;
  gun->launchSound = Clip("gun shot", 0.3f);
  gun->hitSound = Clip("hit impact", 0.35f);
  return gun;
}

// How a car drives, from its stats (each 0 to 1 but the top speed and the mass).
struct Handling {
  float maxSpeed;
  float race, brake, handling;
  float mass;
};

void CarBody(GameObject& root, int hitPoints, const Handling& h) {
  root.AddComponent<engine::Rigidbody>()->mass = h.mass;
  // The shell stands clear of the road on the wheels' springs.
  auto* shell = root.AddComponent<engine::BoxCollider>();
  shell->size = {2, 1.3f, 4};
  shell->center = {0, 0.1f, 0};
  auto* damage = root.AddComponent<engine::Damage>();
  damage->hitPoints = damage->maxHitPoints = hitPoints;
  auto* car = root.AddComponent<engine::ArcadeCar>();
  car->maxSpeed = h.maxSpeed;
  car->acceleration = 10 + 14 * h.race;
  car->brakeDeceleration = 14 + 20 * h.brake;
  car->turnRate = 70 + 50 * h.handling;
  car->maxSteerAngle = 30 + 10 * h.handling;
  car->grip = 2.5f + 2 * h.handling;
  GameObject::Create("Body", &root.transform())->AddComponent<engine::MeshRenderer>()->mesh = "car";
}

// Each wheel touches the road where its model does.
void Wheels(GameObject& root, const CarLook& look) {
  for (const auto& at : WheelPlaces(look)) {
    auto* wheel =
        GameObject::Create("Wheel", &root.transform())->AddComponent<engine::WheelCollider>();
    wheel->center = at;
    wheel->radius = look.wheelRadius;
  }
}

engine::Template VehicleTemplate(const content::Vehicle& v, const CarLook& look) {
  return engine::MakeTemplate(v.name, [v, look](GameObject& root) {
    root.tag = Constants::playerTag;
    CarBody(root, v.hitPoints,
            {v.maxSpeed, v.race, v.brake, v.handling, 1000 + 0.25f * v.hitPoints});
    root.AddComponent<PlayerDead>();
    root.AddComponent<engine::CarInput>();
    auto* handler = root.AddComponent<PickUpsHandler>();
    handler->healthPickUpEffect = HiddenEffect("Health Effect", root, effects::HealthGlow());
    handler->oilPickUpEffect = HiddenEffect("Oil Effect", root, effects::OilSplash());
    handler->companionPickUpEffect =
        HiddenEffect("Companion Effect", root, effects::CompanionSparkle());
    // "Fire1" fires the current weapon, "Fire2" switches between the gun and the rockets.
    root.AddComponent<engine::WeaponController>();
    Launcher("Gun", root, Constants::enemyTag, v.gunDamage, v.fireRate);
    auto* rockets = Launcher("Rockets", root, Constants::enemyTag, v.gunDamage * 4, 0.8f);
    rockets->projectileSpeed = 50;
    rockets->launchSound = Clip("rocket launch", 1.0f);
    EngineSound(root, v.name, true);
    root.AddComponent<PcWeaponFireSystem>();
    root.AddComponent<BalanceCar>()->speed = 2;
    Wheels(root, look);
    BuildCarModel(root, look, false);
    AddHitSparks(root);
    AddNosFlame(root, -look.length * 0.5f - 0.1f);
  });
}

engine::Template EnemyTemplate(const content::Enemy& e, const CarLook& look) {
  return engine::MakeTemplate(e.name, [e, look](GameObject& root) {
    root.tag = Constants::enemyTag;
    // Tougher enemy cars are heavier and grip better; the quicker ones pull harder.
    CarBody(root, e.hitPoints,
            {e.maxSpeed, e.maxSpeed / 40, 0.5f, 0.3f + e.hitPoints / 800.0f,
             1000 + 1.5f * e.hitPoints});
    root.AddComponent<EnemyDeadAI>();
    root.AddComponent<RewardOnDeath>();
    root.AddComponent<engine::IndicatorTarget>();
    auto* driver = root.AddComponent<engine::AIDriver>();
    driver->targetTag = Constants::playerTag;
    driver->detectionRange = 600;  // the whole ground: a car never waits for a player gone far
    root.AddComponent<KillEffects>();
    root.AddComponent<engine::WeaponController>();
    Launcher("Gun", root, Constants::playerTag, e.gunDamage, e.fireRate)->soundVolume = 0.6f;
    EngineSound(root, e.name, false);
    root.AddComponent<BalanceCar>()->speed = 2;
    Wheels(root, look);
    BuildCarModel(root, look, true);
    AddHitSparks(root);
  });
}

GameObject* Trigger(const std::string& name, GameObject& parent, engine::Vec3 at, ItemLook look) {
  auto* o = GameObject::Create(name, &parent.transform());
  o->transform().localPosition = at;
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = {3, 3, 3};
  box->isTrigger = true;
  auto* mesh = GameObject::Create(name + " Mesh", &o->transform());
  mesh->AddComponent<engine::MeshRenderer>();
  DressItem(*mesh, look);
  return o;
}

// A pickup removes its object's grandparent when taken, so its trigger sits two levels below
// the pickup's own root and never under the level itself.
GameObject* PickUpTrigger(const std::string& name, GameObject& level, engine::Vec3 at,
                          ItemLook look) {
  auto* root = GameObject::Create(name, &level.transform());
  root->transform().localPosition = at;
  auto* body = GameObject::Create(name + " Body", &root->transform());
  return Trigger(name + " Trigger", *body, {0, 0, 0}, look);
}

engine::Template ItemTemplate(const std::string& name, Items::ItemType type) {
  return engine::MakeTemplate(name, [name, type](GameObject& root) {
    auto* box = root.AddComponent<engine::BoxCollider>();
    box->size = {3, 3, 3};
    box->isTrigger = true;
    root.AddComponent<Items>()->itemType = type;
    // A reward nobody drives to fades away, so a long mission does not pile them up.
    root.AddComponent<DestroyAfterTime>()->time = content::kKillRewardSeconds;
    // A dropped reward is seen where the car died: coins spin, a health kit stands.
    if (type == Items::ItemType::Health) {
      auto* kit = GameObject::Create(name + " Mesh", &root.transform());
      kit->AddComponent<engine::MeshRenderer>()->mesh = "health kit";
      DressItem(*kit, ItemLook::HealthBox);
      return;
    }
    auto* coin = GameObject::Create("Coin", &root.transform());
    coin->AddComponent<engine::MeshRenderer>()->mesh = "coin";
    DressCoin(*coin);
    root.AddComponent<CoinsRotator>();
  });
}

// A money item with its coins, which spin until it is taken.
GameObject* MoneyItem(const std::string& name, GameObject& level, engine::Vec3 at,
                      Items::ItemType type, int coins) {
  const bool pack = type == Items::ItemType::MoneyPack;
  auto* o = Trigger(name, level, at, pack ? ItemLook::MoneyBills : ItemLook::Briefcase);
  o->AddComponent<Items>()->itemType = type;
  for (int c = 0; c < coins; ++c) {
    auto* coin = GameObject::Create("Coin", &o->transform());
    coin->transform().localPosition = {0, 0.5f + 0.6f * static_cast<float>(c), 0};
    coin->AddComponent<engine::MeshRenderer>()->mesh = "coin";
    DressCoin(*coin);
  }
  o->AddComponent<CoinsRotator>();
  return o;
}

struct PickUpSounds {
  std::shared_ptr<engine::AudioClip> health, oil, companion;
};

engine::Template LevelTemplate(std::string name, LevelType type, const content::Level& spec,
                               const std::vector<engine::Template>& enemies, engine::Vec3 start,
                               const PickUpSounds& sounds, const Theme& theme, uint32_t seed) {
  return engine::MakeTemplate(std::move(name), [=, &theme](GameObject& root) {
    BuildCityArena(root, theme, seed);
    auto* level = root.AddComponent<LevelController>();
    level->levelType = type;
    level->tagetkill = spec.killTarget;
    level->playerPosition.position = start;
    int g = 0;
    for (const auto& group : spec.groups) {
      auto* o = GameObject::Create("AIGroup " + std::to_string(g++), &root.transform());
      o->transform().localPosition = start + group.position;
      auto* ai = o->AddComponent<AIGroup>();
      ai->m_Prefabs = {enemies[group.enemyTier]};
      ai->m_SpawnInterval = group.interval;
      ai->m_MaxCountAtATime = group.maxAtATime;
      ai->maxObjectsToInstantiate = group.budget;
      ai->instantiateOnFacingPlayerFlag = group.evenInView;
    }
    // Pickups and items sit along the lanes the player drives toward the groups.
    int n = 0;
    auto spot = [&](float side) {
      ++n;
      return start + engine::Vec3{side * (8.0f + 4.0f * (n % 3)), 0, -10.0f - 12.0f * n};
    };
    for (int i = 0; i < spec.healthPickups; ++i) {
      auto* trigger = PickUpTrigger("Health PickUp", root, spot(1), ItemLook::HealthBox);
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Health;
      p->value = 150;
      p->pickUpSound = sounds.health;
    }
    for (int i = 0; i < spec.oilPickups; ++i) {
      auto* trigger = PickUpTrigger("Oil PickUp", root, spot(-1), ItemLook::OilBarrel);
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Oil;
      p->pickUpSound = sounds.oil;
    }
    for (int i = 0; i < spec.companionPickups; ++i) {
      auto* trigger = PickUpTrigger("Companion PickUp", root, spot(1), ItemLook::CompanionStar);
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Companion;
      p->pickUpSound = sounds.companion;
    }
    for (int i = 0; i < spec.videoOffers; ++i)
      Trigger("Video Offer", root, spot(-1), ItemLook::VideoScreen)
          ->AddComponent<Items>()
          ->itemType = Items::ItemType::ShowRewardedVideo;
    for (int i = 0; i < spec.moneyPacks; ++i)
      MoneyItem("Money Pack", root, spot(1), Items::ItemType::MoneyPack, 2);
    for (int i = 0; i < spec.briefcases; ++i)
      MoneyItem("Money Briefcase", root, spot(-1), Items::ItemType::MoneyBriefcase, 3);
    // Shop windows the player can drive through, and sparks that fire when the player passes.
    // The pane is drawn by the window's own object: a car of either side breaks it.
    for (int i = 0; i < spec.windows; ++i) {
      auto* w = GameObject::Create("Window", &root.transform());
      w->transform().localPosition =
          start + engine::Vec3{i % 2 ? 20.0f : -20.0f, 0, 25.0f * (i + 1)};
      auto* box = w->AddComponent<engine::BoxCollider>();
      box->size = {3, 3, 3};
      box->isTrigger = true;
      auto* pane = w->AddComponent<engine::MeshRenderer>();
      pane->mesh = "window";
      auto* window = w->AddComponent<BreakWindow>();
      window->meshRenderer = pane;
      auto* shards = Hidden("Shards", *w);
      WorldSound(*shards, Clip("glass break", 1.0f), true);  // heard as the pane breaks
      window->breakAbleObject = shards;
      DressWindow(*w, root, true);
    }
    for (int i = 0; i < spec.sceneryEffects; ++i) {
      auto* sparks =
          Trigger("Sparks", root, start + engine::Vec3{i % 2 ? -12.0f : 12.0f, 0, 18.0f * (i + 1)},
                  ItemLook::SparkGrate);
      auto* near = sparks->AddComponent<ParticlesEffectNearToPlayer>();
      auto* effect = sparks->AddComponent<engine::ParticleSystem>();
      effect->look = effects::ScenerySparks();
      effect->duration = 1.5f;
      near->particleSystemComponent = effect;
      near->rendererComponent =
          sparks->transform().GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>();
    }
  });
}

// A death effect: seen and heard where the car died.
engine::Template Marker(const std::string& name, const engine::ClipRef& sound) {
  return engine::MakeTemplate(name, [sound](GameObject& root) {
    root.AddComponent<engine::ParticleSystem>()->playOnAwake = true;
    WorldSound(root, sound, true)->minDistance = 15;
  });
}

// A picture that only decorates: presses go through it to the controls.
GameObject* Decoration(const std::string& name, GameObject* parent) {
  auto* picture = ui::Picture(name, parent);
  picture->raycastTarget = false;
  return &picture->gameObject();
}

// A mission-end caption, hidden until the sequence shows it.
GameObject* Caption(const std::string& name, GameObject* parent, const std::string& text, float y) {
  auto* label = ui::Place(ui::Label(name, parent, text, 60), ui::kTop, {1000, 80}, {0, y});
  label->gameObject().SetActive(false);
  return &label->gameObject();
}

// The weapon the player fires now, by the name of its launcher.
class WeaponReadout : public engine::Component {
 public:
  engine::Ref<engine::Text> label;
  void OnUpdate() override {
    auto* text = label.get();
    auto* registry = GameObjectsContainer::Instance();
    auto* player = registry ? registry->player.get() : nullptr;
    auto* weapons = player ? player->GetComponent<engine::WeaponController>() : nullptr;
    auto* current = weapons ? weapons->current() : nullptr;
    if (text) text->text = current ? current->gameObject().name : "";
  }
};

// A damage number: seen while its effect plays, rising from where the hit was.
class DamageNumber : public engine::Component {
 public:
  engine::Ref<engine::Text> label;
  void OnUpdate() override {
    auto* effect = GetComponent<engine::ParticleSystem>();
    const bool playing = effect && effect->isPlaying();
    if (auto* text = label.get()) {
      text->SetEnabled(playing);
      auto* rt = text->GetComponent<engine::RectTransform>();
      if (rt) rt->anchoredPosition.y = playing ? rt->anchoredPosition.y + 1 : 0;
    }
  }
};

// A dialog of the mission: a window with its title and a line under it.
GameObject* MissionDialog(GameObject* panel, engine::Vec2 size, const std::string& title,
                          const std::string& line = "") {
  auto* window = ui::Window(panel, size);
  ui::Title(&window->gameObject(), title, 18);
  if (!line.empty())
    ui::Place(ui::Label("Caption", &window->gameObject(), line, ui::style::kBody), ui::kTop,
              {size.x - 40, 70}, {0, -90})
        ->color = ui::style::kMuted;
  return &window->gameObject();
}

// A row of buttons along the bottom of a mission dialog.
GameObject* ButtonRow(GameObject* panel, float y, float width) {
  auto* row = ui::Place(ui::Panel("Buttons", panel), ui::kCenter, {width, 64}, {0, y});
  ui::Group(row, engine::LayoutGroup::Kind::Horizontal, 16);
  return row;
}

void BuildHud(GameObjectsContainer& registry) {
  namespace ui = scenes::ui;
  namespace style = ui::style;
  auto* canvas = ui::Screen("HUD");
  UI& hud = registry.ui;
  auto click = [](const std::string& name) {
    return [name] {
      if (auto* gc = GameController::Instance()) gc->BtnClick(name);
    };
  };
  auto button = [&](const std::string& name, GameObject* parent, const std::string& caption,
                    engine::Color face = style::kPrimary) {
    auto* b = ui::MakeButton(name, parent, click(name), caption, face);
    ui::Rect(&b->gameObject()).sizeDelta = {220, 60};
    return b;
  };

  auto* playing = ui::Panel("GamePlayHud", canvas);
  hud.gamePlayHud = playing;
  auto* pause = ui::Place(button("btnPasue", playing, "II", style::kSecondary), ui::kTopLeft,
                          {72, 72}, {20, -20});
  // The arrows steer here: only Escape works, and it pauses.
  ui::Scope(playing, pause)->arrows = false;

  // Coins, top right.
  auto* coins = ui::Place(ui::Picture("Coins", playing), ui::kTopRight, {230, 56}, {-20, -20});
  coins->color = style::kCard;
  coins->raycastTarget = false;
  auto* coinIcon = Decoration("CoinIcon", &coins->gameObject());
  coinIcon->GetComponent<engine::Image>()->sprite = ui::CoinSprite();
  ui::Place(coinIcon, ui::kLeft, {40, 40}, {10, 0});
  coinIcon->AddComponent<RotateUI>()->speed = 2;
  hud.coinsText = ui::Fill(ui::Label("CoinsText", &coins->gameObject(), "", style::kHeading), 60);
  hud.coinsText->color = style::kGold;
  hud.coinsText->alignment = engine::Text::Align::Left;

  // Kills and health, top centre.
  auto* status = ui::Place(ui::Picture("Status", playing), ui::kTop, {420, 104}, {0, -16});
  status->color = style::kCard;
  status->raycastTarget = false;
  auto* s = &status->gameObject();
  ui::Place(ui::Label("KillsCaption", s, "Kills", style::kBody), ui::kTopLeft, {110, 44}, {14, -6})
      ->alignment = engine::Text::Align::Left;
  hud.totalKillText =
      ui::Place(ui::Label("TotalKillText", s, "0", style::kHeading), ui::kTop, {90, 44}, {-10, -6});
  hud.totalKillText->alignment = engine::Text::Align::Right;
  ui::Place(ui::Label("KillsOf", s, "/", style::kHeading), ui::kTop, {40, 44}, {50, -6});
  hud.targetKillText =
      ui::Place(ui::Label("TargetKillText", s, "", style::kHeading), ui::kTop, {90, 44}, {110, -6});
  hud.targetKillText->alignment = engine::Text::Align::Left;
  ui::Place(ui::Label("HealthCaption", s, "Health", style::kSmall), ui::kBottomLeft, {110, 40},
            {14, 8})
      ->alignment = engine::Text::Align::Left;
  hud.healthSlider =
      ui::Place(ui::MakeSlider("HealthSlider", s), ui::kBottomRight, {270, 22}, {-16, 17});
  hud.healthSlider->interactable = false;  // shows the health; the player does not set it
  hud.healthSlider->gameObject().AddComponent<DangerZoneWatch>();

  // The weapon in use, bottom left, and the keys under the status.
  // Clear of the bottom banner's strip, as are the NOS buttons.
  auto* weapon = ui::Place(ui::Picture("Weapon", playing), ui::kBottomLeft, {250, 84}, {20, 20});
  weapon->color = style::kCard;
  weapon->raycastTarget = false;
  ui::Place(ui::Label("WeaponCaption", &weapon->gameObject(), "Weapon", style::kSmall),
            ui::kTopLeft, {120, 34}, {14, -4})
      ->alignment = engine::Text::Align::Left;
  auto* weaponName = ui::Place(ui::Label("WeaponName", &weapon->gameObject(), "", style::kHeading),
                               ui::kBottomLeft, {225, 44}, {14, 4});
  weaponName->alignment = engine::Text::Align::Left;
  weapon->gameObject().AddComponent<WeaponReadout>()->label = weaponName;
  // On a card of its own, so it reads over a bright sky too.
  auto* keysCard = ui::Place(ui::Picture("KeysCard", playing), ui::kTop, {800, 32}, {0, -126});
  keysCard->color = {0.05f, 0.06f, 0.09f, 0.6f};
  keysCard->raycastTarget = false;
  ui::Fill(ui::Label("Keys", &keysCard->gameObject(),
                     "Drive: WASD or arrows   Fire: Ctrl or left click   Weapon: Alt   NOS: Shift",
                     style::kSmall),
           8, 0, 8, 0)
      ->color = style::kMuted;

  // Under the keys card, which it would hide while it shows.
  hud.killPopUp =
      &ui::Place(ui::Picture("KillPopUp", playing), ui::kTop, {300, 70}, {0, -172})->gameObject();
  hud.killPopUp->GetComponent<engine::Image>()->color = {0.7f, 0.12f, 0.1f, 0.85f};
  hud.killPopUp->GetComponent<engine::Image>()->raycastTarget = false;
  hud.killPopUp->SetActive(false);
  hud.killPopUp->AddComponent<AnimationActionTrigger>();
  hud.killPopUp->AddComponent<KillPopUpAnimation>();
  ui::Place(ui::Label("KillPopUpCaption", hud.killPopUp.get(), "KILL", style::kHeading), ui::kLeft,
            {140, 70}, {10, 0});
  hud.killPopUpText = ui::Place(ui::Label("KillPopUpText", hud.killPopUp.get(), "", style::kTitle),
                                ui::kRight, {140, 70}, {-10, 0});

  // The driving controls belong to the mission HUD, so they go with it behind the pause and
  // mission-end panels.
  auto* controls = ui::Panel("PlayerControlsPanel", playing);
  hud.playerControlsPanel = controls;
  // The fire pad lets presses through to the game: a press held there is the pointer's, which
  // "Fire1" reads, so it fires for as long as it is held, as the pad's own button would.
  auto* fire = ui::Place(Decoration("FirePad", controls), ui::kBottomRight, {150, 110}, {-316, 90});
  fire->GetComponent<engine::Image>()->color = {0.78f, 0.2f, 0.16f, 0.9f};
  ui::Fill(ui::Label("FireCaption", fire, "Fire", style::kHeading));
  // The touch button's press and release, as two controls.
  ui::Place(ui::MakeButton(
                "btnNos", controls,
                [] {
                  if (auto* gc = GameController::Instance()) gc->GetButtonDownNOSGas();
                },
                "NOS", style::kGood),
            ui::kBottomRight, {130, 110}, {-170, 90});
  ui::Place(ui::MakeButton(
                "btnNosOff", controls,
                [] {
                  if (auto* gc = GameController::Instance()) gc->GetButtonUpNOSGas();
                },
                "NOS\nOff", style::kSecondary),
            ui::kBottomRight, {130, 110}, {-24, 90});

  auto* pausePanel = ui::Cover(ui::Panel("PausePanel", canvas, false));
  hud.pausePanel = pausePanel;
  MissionDialog(pausePanel, {760, 360}, "Paused", "The fight waits for you.");
  auto* row = ButtonRow(pausePanel, -80, 700);
  auto* resume = button("btnResume", row, "Resume", style::kGood);
  button("btnRetry", row, "Retry", style::kSecondary);
  button("btnMainMenu", row, "Main Menu", style::kSecondary);
  ui::Scope(pausePanel, resume);
  pausePanel->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Pause;

  auto* won = ui::Cover(ui::Panel("GameWinPanel", canvas, false));
  hud.gameWinPanel = won;
  auto* rays = Decoration("WinRays", won);
  rays->GetComponent<engine::Image>()->sprite = ui::StarSprite();
  ui::Place(rays, ui::kCenter, {120, 120}, {0, 250});
  rays->AddComponent<RotateUI>()->speed = 1;
  MissionDialog(won, {900, 440}, "Level Complete");
  auto* totals = ui::Place(ui::Panel("Totals", won), ui::kCenter, {600, 170}, {0, 30});
  ui::Group(totals, engine::LayoutGroup::Kind::Vertical, 6);
  auto total = [&](const char* name, const char* caption) {
    return ui::TotalRow(totals, name, caption, 50, style::kBody, style::kHeading);
  };
  hud.rewardKillTextLW = total("RewardKillTextLW", "Reward per kill");
  hud.totalKillTextLW = total("TotalKillTextLW", "Kills");
  hud.totalRewardGainTextLW = total("TotalRewardGainTextLW", "Total reward");
  row = ButtonRow(won, -150, 860);
  auto* next = button("btnNext", row, "Next", style::kGood);
  button("btnRetry", row, "Retry", style::kSecondary);
  button("btnMainMenu", row, "Main Menu", style::kSecondary);
  auto* rate = ui::MakeButton(
      "btnRateUs", row,
      [] {
        if (auto* gc = GameController::Instance()) gc->RateUs();
      },
      "Rate Us", style::kSecondary);
  ui::Rect(&rate->gameObject()).sizeDelta = {180, 60};
  auto* gate = won->AddComponent<NextLevelGate>();
  gate->next = next;
  gate->levelCount = registry.prefabsContainer ? registry.prefabsContainer->levels.size() : 0;
  won->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;

  auto* lost = ui::Cover(ui::Panel("GameOverPanel", canvas, false));
  hud.gameOverPanel = lost;
  MissionDialog(lost, {700, 340}, "Game Over", "Your car was destroyed.");
  row = ButtonRow(lost, -70, 480);
  ui::Scope(lost, button("btnRetry", row, "Retry", style::kGood));
  button("btnMainMenu", row, "Main Menu", style::kSecondary);
  lost->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;

  auto* health = ui::Cover(ui::Panel("RecoverHealthPannel", canvas, false));
  hud.recoverHealthPannel = health;
  MissionDialog(health, {700, 340}, "Low Health", "Watch a short video to repair your car?");
  row = ButtonRow(health, -70, 480);
  button("btnWatchVideoHealth", row, "Watch Video", style::kGood);
  ui::Scope(health, button("btnNotNow", row, "Not Now", style::kSecondary));

  auto* offer = ui::Cover(ui::Panel("WatchVideoToGetReward", canvas, false));
  hud.watchVideoToGetReward = offer;
  MissionDialog(offer, {700, 340}, "Bonus Reward", "Watch a short video for a bonus?");
  row = ButtonRow(offer, -70, 480);
  button("btnWatchVideoGetReward", row, "Watch Video", style::kGood);
  ui::Scope(offer, button("btnNotNowRewarded", row, "Not Now", style::kSecondary));

  auto* offline = ui::Panel("InternetConnectivityErrorPanel", canvas, false);
  MissionDialog(offline, {700, 300}, "No Connection", "Check your internet connection.");
  hud.InternetConnectivityErrorPanel = offline;
  // Damage numbers belong to the mission HUD: none pops up over the pause or mission-end panels.
  for (int i = 0; i < 3; ++i) {
    auto* effect = ui::Effect("DamageValue" + std::to_string(i), playing, true);
    effect->look = effects::HudSparks({1, 0.55f, 0.15f, 1});
    effect->look.burst = 12;
    auto& rt = ui::Rect(&effect->gameObject());
    rt.sizeDelta = {120, 40};
    rt.atScreenPoint = true;
    auto* number = ui::Fill(ui::Label("Hit", &effect->gameObject(), "HIT", style::kHeading));
    number->color = {1, 0.55f, 0.15f, 1};
    number->SetEnabled(false);
    effect->gameObject().AddComponent<DamageNumber>()->label = number;
    hud.damageValueParticles.push_back(&effect->gameObject());
  }
  // The mission-end captions belong to the effects containers, which hide as the won or
  // game-over panel comes up: they would cover the panel's title.
  auto* winEffects = ui::Panel("LevelWinEffects", canvas);
  hud.levelWinEffectsContainer = winEffects;
  hud.survivedTextGameObject = Caption("SurvivedText", winEffects, "SURVIVED", -200);
  auto* congratulations = Caption("CongratulationsText", winEffects, "CONGRATULATIONS", -120);
  congratulations->AddComponent<TextGradient>()->EndColor = {255, 170, 0, 255};
  hud.congratulationsTextGameObject = congratulations;
  auto* failEffects = ui::Panel("LevelFailEffects", canvas);
  hud.levelFailEffectsContainer = failEffects;
  hud.filedToSurvivedTextGameObject =
      Caption("FiledToSurvivedText", failEffects, "FAILED TO SURVIVE", -120);
  hud.tryAgainTextGameObject = Caption("TryAgainText", failEffects, "TRY AGAIN", -200);

  // The rising-money effect is copied from this hidden object, so it is made from a template. It
  // rises from the coin count.
  auto* money = engine::Instantiate(
      engine::MakeTemplate("MoneyUpwords",
                           [rising = Clip("money rising", 1.0f)](GameObject& root) {
                             auto* glow = root.AddComponent<engine::ParticleSystem>();
                             glow->playOnAwake = true;
                             glow->look = effects::HudRisingGlow(style::kGold);
                             auto* sound = root.AddComponent<engine::AudioSource>();
                             sound->clip = rising;
                             sound->playOnAwake = true;
                           }),
      &coins->transform());
  money->SetActive(false);
  registry.particleMoneyUpwords = money;
}

}  // namespace

std::shared_ptr<PrefabsContainer> MakeGamePlayContent() {
  auto content = std::make_shared<PrefabsContainer>();
  content->prefabName = "GamePlayContent";
  for (size_t i = 0; i < content::kVehicles.size(); ++i)
    content->playerPrefabs.push_back(VehicleTemplate(content::kVehicles[i], kVehicleLooks[i]));
  for (size_t i = 0; i < content::kEnemies.size(); ++i)
    content->enemiesPrefabs.push_back(EnemyTemplate(content::kEnemies[i], kEnemyLooks[i]));
  const auto& enemies = content->enemiesPrefabs;
  const engine::Vec3 start{0, 0, 0};
  const PickUpSounds sounds{Clip("health pickup", 0.8f), Clip("oil pickup", 0.6f),
                            Clip("companion pickup", 0.8f)};
  auto levels = content::ArcadeLevels();
  for (size_t i = 0; i < levels.size(); ++i)
    content->levels.push_back(LevelTemplate(
        "Level " + std::to_string(i + 1), LevelType::ArcadeMode, levels[i], enemies, start, sounds,
        LevelTheme(static_cast<int>(i)), static_cast<uint32_t>(i + 1)));
  content->survivalMode =
      LevelTemplate("Survival", LevelType::SurvivalMode, content::SurvivalLevel(), enemies, start,
                    sounds, GetTheme(ThemeId::Dusk), 101);
  content->freeMode = LevelTemplate("Free", LevelType::FreeMode, content::FreeLevel(), enemies,
                                    start, sounds, GetTheme(ThemeId::Downtown), 102);
  content->coinsMode = LevelTemplate("Cash", LevelType::CashMode, content::CashLevel(), enemies,
                                     start, sounds, GetTheme(ThemeId::Desert), 103);

  // A kill drops money one time in three and a health kit otherwise; the last entry is the
  // placeholder the draw never reaches.
  content->rewardsOnKill = {ItemTemplate("Kill Money", Items::ItemType::MoneyPack),
                            ItemTemplate("Kill Health", Items::ItemType::Health),
                            ItemTemplate("Kill Health", Items::ItemType::Health),
                            ItemTemplate("Unused Reward", Items::ItemType::Health)};
  const auto boom = Clip("explosion", 1.5f);
  auto bang = [boom](GameObject& root) { WorldSound(root, boom, true)->minDistance = 15; };
  content->deathEffectsParticles = {DeathEffect("Explosion", effects::Explosion(), bang),
                                    DeathEffect("Fireball", effects::Fireball(), bang),
                                    Marker("Unused", boom)};
  content->healthPickupAudioClip = Clip("pickup", 0.5f);
  content->bgSound = Clip("level music", 120);
  content->bgSoundPanels = Clip("panel music", 60);
  content->levelWinSounds = {Clip("win fanfare", 3), Clip("win cheer", 3), Clip("unused win")};
  content->levelFailSounds = {Clip("fail sting", 3), Clip("fail horn", 3), Clip("unused fail")};
  content->inGamePlaySounds = {Clip("engine roar", 2), Clip("siren", 2), Clip("unused sound")};
  return content;
}

void RegisterGamePlayScene() {
  auto content = MakeGamePlayContent();
  engine::World::Get().RegisterScene(Constants::gamePlayName, kGamePlayPosition, [content] {
    auto* shared = GameObject::Create("GameObjectsContainer");
    auto* registry = shared->AddComponent<GameObjectsContainer>();
    shared->AddComponent<GameStateHandler>()->_Constants = &kConstants;
    registry->prefabsContainer = content;

    auto* env = GameObject::Create("Environment");
    env->SetActive(false);  // the combat controller shows it
    GameObject::Create("Ground", &env->transform())->AddComponent<engine::WalkableArea>()->size = {
        500, 0, 500};
    // The road surface the wheels stand on: its top lies just below the cars' bodies.
    auto* road = GameObject::Create("Road", &env->transform());
    road->transform().localPosition = {0, -1.4f, 0};
    road->AddComponent<engine::BoxCollider>()->size = {500, 1, 500};
    registry->environment = env;

    BuildHud(*registry);

    registry->pickUpAudioSource =
        GameObject::Create("PickUpAudio")->AddComponent<engine::AudioSource>();
    // The rewards' flourishes play on the HUD: coins spark from the coin count, health glows up
    // from the health bar.
    auto* coinCount = &registry->ui.coinsText->transform().parent()->gameObject();
    auto coinSparks = [coinCount](const char* name, bool shown) {
      auto* effect = ui::Effect(name, coinCount, shown);
      effect->look = effects::HudSparks(ui::style::kGold);
      ui::Rect(&effect->gameObject()).Place(ui::kLeft, {40, 40}, {10, 0});
      return &effect->gameObject();
    };
    auto* healthGlow = ui::Effect("HealthReward", &registry->ui.healthSlider->gameObject());
    healthGlow->look = effects::HudRisingGlow({0.4f, 1, 0.5f, 1});
    registry->particleRewardOnHealthPickUp = &healthGlow->gameObject();
    registry->particleRewardOnMoneyPackPickUp = coinSparks("MoneyPackReward", false);
    registry->particleRewardOnMoneyBriefcasePickUp = coinSparks("BriefcaseReward", false);
    registry->particleMoneyOnKill = coinSparks("MoneyOnKill", true);

    auto* rig = GameObject::Create("CameraRig");
    auto* cam = rig->AddComponent<engine::VehicleCamera>();
    cam->targetTag = Constants::playerTag;
    registry->mainCameraRccScript = cam;
    registry->cameraBlur = rig->AddComponent<engine::CameraBlur>();
    rig->AddComponent<engine::OffScreenIndicator>();

    auto* sound = GameObject::Create("SoundManagerGP");
    auto* gp = sound->AddComponent<SoundMangerGP>();
    gp->maxBgSound = 0.8f;
    gp->bgAudioSource =
        GameObject::Create("Music", &sound->transform())->AddComponent<engine::AudioSource>();
    gp->bgAudioSource->loop = true;  // the level music and the panel music run until the scene ends
    gp->actionSoundAudioSource =
        GameObject::Create("Action", &sound->transform())->AddComponent<engine::AudioSource>();
    registry->soundManagerGp = gp;

    BuildInterfaceSound();

    GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
    GameObject::Create("GameController")->AddComponent<GameController>();
  });
}

}  // namespace game::scenes
