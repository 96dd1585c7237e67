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
#include "scenes/content.h"
#include "scenes/interface_sound.h"
#include "scenes/kill_effects.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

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
GameObject* HiddenEffect(const std::string& name, GameObject& parent) {
  auto* o = Hidden(name, parent);
  o->AddComponent<engine::ParticleSystem>()->playOnAwake = true;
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

void CarBody(GameObject& root, int hitPoints, float maxSpeed) {
  root.AddComponent<engine::Rigidbody>()->mass = 1200;
  root.AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
  auto* damage = root.AddComponent<engine::Damage>();
  damage->hitPoints = damage->maxHitPoints = hitPoints;
  root.AddComponent<engine::ArcadeCar>()->maxSpeed = maxSpeed;
  GameObject::Create("Body", &root.transform())->AddComponent<engine::MeshRenderer>()->mesh = "car";
}

engine::Template VehicleTemplate(const content::Vehicle& v) {
  return engine::MakeTemplate(v.name, [v](GameObject& root) {
    root.tag = Constants::playerTag;
    CarBody(root, v.hitPoints, v.maxSpeed);
    root.AddComponent<PlayerDead>();
    root.AddComponent<engine::CarInput>();
    auto* handler = root.AddComponent<PickUpsHandler>();
    handler->healthPickUpEffect = HiddenEffect("Health Effect", root);
    handler->oilPickUpEffect = HiddenEffect("Oil Effect", root);
    handler->companionPickUpEffect = HiddenEffect("Companion Effect", root);
    // "Fire1" fires the current weapon, "Fire2" switches between the gun and the rockets.
    root.AddComponent<engine::WeaponController>();
    Launcher("Gun", root, Constants::enemyTag, v.gunDamage, v.fireRate);
    auto* rockets = Launcher("Rockets", root, Constants::enemyTag, v.gunDamage * 4, 0.8f);
    rockets->projectileSpeed = 50;
    rockets->launchSound = Clip("rocket launch", 1.0f);
    EngineSound(root, v.name, true);
    root.AddComponent<PcWeaponFireSystem>();
    root.AddComponent<BalanceCar>()->speed = 2;
    const engine::Vec3 wheels[] = {
        {-1, -0.5f, 1.4f}, {1, -0.5f, 1.4f}, {-1, -0.5f, -1.4f}, {1, -0.5f, -1.4f}};
    for (const auto& at : wheels)
      GameObject::Create("Wheel", &root.transform())
          ->AddComponent<engine::WheelCollider>()
          ->center = at;
  });
}

engine::Template EnemyTemplate(const content::Enemy& e) {
  return engine::MakeTemplate(e.name, [e](GameObject& root) {
    root.tag = Constants::enemyTag;
    CarBody(root, e.hitPoints, e.maxSpeed);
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
  });
}

GameObject* Trigger(const std::string& name, GameObject& parent, engine::Vec3 at) {
  auto* o = GameObject::Create(name, &parent.transform());
  o->transform().localPosition = at;
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = {3, 3, 3};
  box->isTrigger = true;
  GameObject::Create(name + " Mesh", &o->transform())->AddComponent<engine::MeshRenderer>();
  return o;
}

// A pickup removes its object's grandparent when taken, so its trigger sits two levels below
// the pickup's own root and never under the level itself.
GameObject* PickUpTrigger(const std::string& name, GameObject& level, engine::Vec3 at) {
  auto* root = GameObject::Create(name, &level.transform());
  root->transform().localPosition = at;
  auto* body = GameObject::Create(name + " Body", &root->transform());
  return Trigger(name + " Trigger", *body, {0, 0, 0});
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
      GameObject::Create(name + " Mesh", &root.transform())
          ->AddComponent<engine::MeshRenderer>()
          ->mesh = "health kit";
      return;
    }
    GameObject::Create("Coin", &root.transform())->AddComponent<engine::MeshRenderer>()->mesh =
        "coin";
    root.AddComponent<CoinsRotator>();
  });
}

// A money item with its coins, which spin until it is taken.
GameObject* MoneyItem(const std::string& name, GameObject& level, engine::Vec3 at,
                      Items::ItemType type, int coins) {
  auto* o = Trigger(name, level, at);
  o->AddComponent<Items>()->itemType = type;
  for (int c = 0; c < coins; ++c) {
    auto* coin = GameObject::Create("Coin", &o->transform());
    coin->transform().localPosition = {0, 0.5f + 0.6f * static_cast<float>(c), 0};
    coin->AddComponent<engine::MeshRenderer>()->mesh = "coin";
  }
  o->AddComponent<CoinsRotator>();
  return o;
}

struct PickUpSounds {
  std::shared_ptr<engine::AudioClip> health, oil, companion;
};

engine::Template LevelTemplate(std::string name, LevelType type, const content::Level& spec,
                               const std::vector<engine::Template>& enemies, engine::Vec3 start,
                               const PickUpSounds& sounds) {
  return engine::MakeTemplate(std::move(name), [=](GameObject& root) {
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
      auto* trigger = PickUpTrigger("Health PickUp", root, spot(1));
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Health;
      p->value = 150;
      p->pickUpSound = sounds.health;
    }
    for (int i = 0; i < spec.oilPickups; ++i) {
      auto* trigger = PickUpTrigger("Oil PickUp", root, spot(-1));
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Oil;
      p->pickUpSound = sounds.oil;
    }
    for (int i = 0; i < spec.companionPickups; ++i) {
      auto* trigger = PickUpTrigger("Companion PickUp", root, spot(1));
      WorldSound(*trigger);  // the pickup plays on its object's own source
      auto* p = trigger->AddComponent<PickUp>();
      p->pickUpType = PickUp::PickUpType::Companion;
      p->pickUpSound = sounds.companion;
    }
    for (int i = 0; i < spec.videoOffers; ++i)
      Trigger("Video Offer", root, spot(-1))->AddComponent<Items>()->itemType =
          Items::ItemType::ShowRewardedVideo;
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
    }
    for (int i = 0; i < spec.sceneryEffects; ++i) {
      auto* sparks =
          Trigger("Sparks", root, start + engine::Vec3{i % 2 ? -12.0f : 12.0f, 0, 18.0f * (i + 1)});
      auto* near = sparks->AddComponent<ParticlesEffectNearToPlayer>();
      near->particleSystemComponent = sparks->AddComponent<engine::ParticleSystem>();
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
GameObject* Caption(const std::string& name, GameObject* parent, const std::string& text) {
  auto* label = ui::Label(name, parent, text);
  label->raycastTarget = false;
  label->gameObject().SetActive(false);
  return &label->gameObject();
}

void BuildHud(GameObjectsContainer& registry) {
  namespace ui = scenes::ui;
  auto* canvas = ui::Screen("HUD");
  UI& hud = registry.ui;
  auto click = [](const std::string& name) {
    return [name] {
      if (auto* gc = GameController::Instance()) gc->BtnClick(name);
    };
  };
  auto button = [&](const std::string& name, GameObject* parent) {
    return ui::MakeButton(name, parent, click(name));
  };

  auto* playing = ui::Panel("GamePlayHud", canvas);
  hud.gamePlayHud = playing;
  button("btnPasue", playing);
  Decoration("CoinIcon", playing)->AddComponent<RotateUI>()->speed = 2;
  hud.coinsText = ui::Label("CoinsText", playing);
  hud.totalKillText = ui::Label("TotalKillText", playing, "0");
  hud.targetKillText = ui::Label("TargetKillText", playing);
  hud.healthSlider = ui::MakeSlider("HealthSlider", playing);
  hud.healthSlider->gameObject().AddComponent<DangerZoneWatch>();
  hud.killPopUp = ui::Panel("KillPopUp", playing, false);
  hud.killPopUp->AddComponent<AnimationActionTrigger>();
  hud.killPopUp->AddComponent<KillPopUpAnimation>();
  hud.killPopUpText = ui::Label("KillPopUpText", hud.killPopUp.get());

  // The driving controls belong to the mission HUD, so they go with it behind the pause and
  // mission-end panels.
  auto* controls = ui::Panel("PlayerControlsPanel", playing);
  hud.playerControlsPanel = controls;
  // The touch button's press and release, as two controls.
  ui::MakeButton("btnNos", controls, [] {
    if (auto* gc = GameController::Instance()) gc->GetButtonDownNOSGas();
  });
  ui::MakeButton("btnNosOff", controls, [] {
    if (auto* gc = GameController::Instance()) gc->GetButtonUpNOSGas();
  });

  auto* pause = ui::Cover(ui::Panel("PausePanel", canvas, false));
  hud.pausePanel = pause;
  button("btnResume", pause);
  button("btnRetry", pause);
  button("btnMainMenu", pause);
  pause->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::Pause;

  auto* won = ui::Cover(ui::Panel("GameWinPanel", canvas, false));
  hud.gameWinPanel = won;
  hud.rewardKillTextLW = ui::Label("RewardKillTextLW", won);
  hud.totalKillTextLW = ui::Label("TotalKillTextLW", won);
  hud.totalRewardGainTextLW = ui::Label("TotalRewardGainTextLW", won);
  Decoration("WinRays", won)->AddComponent<RotateUI>()->speed = 1;
  auto* next = button("btnNext", won);
  button("btnRetry", won);
  button("btnMainMenu", won);
  ui::MakeButton("btnRateUs", won, [] {
    if (auto* gc = GameController::Instance()) gc->RateUs();
  });
  auto* gate = won->AddComponent<NextLevelGate>();
  gate->next = next;
  gate->levelCount = registry.prefabsContainer ? registry.prefabsContainer->levels.size() : 0;
  won->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;

  auto* lost = ui::Cover(ui::Panel("GameOverPanel", canvas, false));
  hud.gameOverPanel = lost;
  button("btnRetry", lost);
  button("btnMainMenu", lost);
  lost->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;

  auto* health = ui::Cover(ui::Panel("RecoverHealthPannel", canvas, false));
  hud.recoverHealthPannel = health;
  button("btnWatchVideoHealth", health);
  button("btnNotNow", health);

  auto* offer = ui::Cover(ui::Panel("WatchVideoToGetReward", canvas, false));
  hud.watchVideoToGetReward = offer;
  button("btnWatchVideoGetReward", offer);
  button("btnNotNowRewarded", offer);

  hud.InternetConnectivityErrorPanel = ui::Panel("InternetConnectivityErrorPanel", canvas, false);
  // Damage numbers belong to the mission HUD: none pops up over the pause or mission-end panels.
  for (int i = 0; i < 3; ++i)
    hud.damageValueParticles.push_back(
        &ui::Effect("DamageValue" + std::to_string(i), playing, true)->gameObject());
  hud.levelWinEffectsContainer = ui::Panel("LevelWinEffects", canvas);
  hud.survivedTextGameObject = Caption("SurvivedText", canvas, "SURVIVED");
  auto* congratulations = Caption("CongratulationsText", canvas, "CONGRATULATIONS");
  congratulations->AddComponent<TextGradient>()->EndColor = {255, 170, 0, 255};
  hud.congratulationsTextGameObject = congratulations;
  hud.levelFailEffectsContainer = ui::Panel("LevelFailEffects", canvas);
  hud.filedToSurvivedTextGameObject = Caption("FiledToSurvivedText", canvas, "FAILED TO SURVIVE");
  hud.tryAgainTextGameObject = Caption("TryAgainText", canvas, "TRY AGAIN");

  // The rising-money effect is copied from this hidden object, so it is made from a template.
  auto* money = engine::Instantiate(
      engine::MakeTemplate("MoneyUpwords",
                           [rising = Clip("money rising", 1.0f)](GameObject& root) {
                             root.AddComponent<engine::ParticleSystem>()->playOnAwake = true;
                             auto* sound = root.AddComponent<engine::AudioSource>();
                             sound->clip = rising;
                             sound->playOnAwake = true;
                           }),
      &canvas->transform());
  money->SetActive(false);
  registry.particleMoneyUpwords = money;
}

}  // namespace

std::shared_ptr<PrefabsContainer> MakeGamePlayContent() {
  auto content = std::make_shared<PrefabsContainer>();
  content->prefabName = "GamePlayContent";
  for (const auto& v : content::kVehicles) content->playerPrefabs.push_back(VehicleTemplate(v));
  for (const auto& e : content::kEnemies) content->enemiesPrefabs.push_back(EnemyTemplate(e));
  const auto& enemies = content->enemiesPrefabs;
  const engine::Vec3 start{0, 0, 0};
  const PickUpSounds sounds{Clip("health pickup", 0.8f), Clip("oil pickup", 0.6f),
                            Clip("companion pickup", 0.8f)};
  auto levels = content::ArcadeLevels();
  for (size_t i = 0; i < levels.size(); ++i)
    content->levels.push_back(LevelTemplate("Level " + std::to_string(i + 1), LevelType::ArcadeMode,
                                            levels[i], enemies, start, sounds));
  content->survivalMode = LevelTemplate("Survival", LevelType::SurvivalMode,
                                        content::SurvivalLevel(), enemies, start, sounds);
  content->freeMode =
      LevelTemplate("Free", LevelType::FreeMode, content::FreeLevel(), enemies, start, sounds);
  content->coinsMode =
      LevelTemplate("Cash", LevelType::CashMode, content::CashLevel(), enemies, start, sounds);

  // A kill drops money one time in three and a health kit otherwise; the last entry is the
  // placeholder the draw never reaches.
  content->rewardsOnKill = {ItemTemplate("Kill Money", Items::ItemType::MoneyPack),
                            ItemTemplate("Kill Health", Items::ItemType::Health),
                            ItemTemplate("Kill Health", Items::ItemType::Health),
                            ItemTemplate("Unused Reward", Items::ItemType::Health)};
  const auto boom = Clip("explosion", 1.5f);
  content->deathEffectsParticles = {Marker("Explosion", boom), Marker("Fireball", boom),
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
    registry->particleRewardOnHealthPickUp = &ui::Effect("HealthReward", nullptr)->gameObject();
    registry->particleRewardOnMoneyPackPickUp =
        &ui::Effect("MoneyPackReward", nullptr)->gameObject();
    registry->particleRewardOnMoneyBriefcasePickUp =
        &ui::Effect("BriefcaseReward", nullptr)->gameObject();
    registry->particleMoneyOnKill = &ui::Effect("MoneyOnKill", nullptr, true)->gameObject();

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
