/*
 * Builds car and level templates and registers a play scene that wires them to a registry, a HUD,
 * sound and a camera. Register comes first, then Load, and the lookup methods read what the loaded
 * scene has put in place. The template and scene bodies are stored and run later, so they read the
 * knobs and content at that time through a captured pointer; the CombatScene must therefore stay
 * alive at the same address. Changing a knob affects objects built afterwards, not those already
 * in the scene.
 */
#include "support/combat_scene.h"

#include "actors/enemy_dead_ai.h"
#include "platform/indicators.h"
#include "profile/constants.h"

namespace testsupport {

namespace {

using engine::GameObject;
using engine::Ref;
using LevelType = game::LevelController::LevelType;

GameObject* Panel(const char* name, engine::Transform* parent, bool shown) {
  auto* o = GameObject::Create(name, parent);
  o->SetActive(shown);
  return o;
}

engine::Text* Label(const char* name, engine::Transform* parent) {
  return GameObject::Create(name, parent)->AddComponent<engine::Text>();
}

GameObject* Effect(const char* name, engine::Transform* parent, bool shown) {
  auto* o = Panel(name, parent, shown);
  o->AddComponent<engine::ParticleSystem>();
  return o;
}

// RecordingAudio keeps the clip's name with each voice, so distinct names tell a test which clip
// was started.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name) {
  return std::make_shared<engine::AudioClip>(name, 1.0f);
}

}  // namespace

// Null without a player, so a test can ask before one is created or after it is gone.
engine::Damage* CombatScene::playerDamage() const {
  auto* p = player();
  return p ? p->GetComponent<engine::Damage>() : nullptr;
}

std::string CombatScene::levelName() const {
  auto* level = registry().levelController.get();
  return level ? level->gameObject().name : "";
}

game::AIGroup* CombatScene::group() const {
  return engine::FindObjectOfType<game::AIGroup>();
}

engine::GameObject* CombatScene::SpawnEnemy(engine::Vec3 at) {
  return engine::Instantiate(enemy, at, engine::kIdentity);
}

// Puts the trigger on the root, or two levels down when deep is set. "Coin" with deep gives Coin,
// Coin body, Coin trigger and Coin mesh, each the child of the one before, so the collider's own
// object is not the item's root. Both arguments are captured by value because the template
// outlives this call.
engine::Template CombatScene::TriggerTemplate(std::string name, bool deep) {
  return engine::MakeTemplate(name, [name, deep](GameObject& root) {
    GameObject* holder = &root;
    if (deep) {
      holder = GameObject::Create(name + " body", &root.transform());
      holder = GameObject::Create(name + " trigger", &holder->transform());
    }
    auto* box = holder->AddComponent<engine::BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    GameObject::Create(name + " mesh", &holder->transform())->AddComponent<engine::MeshRenderer>();
  });
}

void CombatScene::Register() {
  CombatScene* self = this;
  enemy = engine::MakeTemplate("Enemy Car", [self](GameObject& root) {
    root.tag = game::Constants::enemyTag;
    root.AddComponent<engine::Rigidbody>()->mass = 1000;
    root.AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
    auto* damage = root.AddComponent<engine::Damage>();
    damage->hitPoints = damage->maxHitPoints = self->enemyHitPoints;
    root.AddComponent<game::EnemyDeadAI>();
    root.AddComponent<engine::IndicatorTarget>();
    if (self->enemiesDrive) {
      root.AddComponent<engine::ArcadeCar>()->maxSpeed = 15;
      root.AddComponent<engine::AIDriver>()->targetTag = game::Constants::playerTag;
      root.AddComponent<engine::WeaponController>();
      auto* gun =
          GameObject::Create("Gun", &root.transform())->AddComponent<engine::WeaponLauncher>();
      gun->targetTags = {game::Constants::playerTag};
      gun->fireRate = 1;
    }
  });

  content = std::make_shared<game::PrefabsContainer>();
  content->prefabName = "CombatTest";
  content->playerPrefabs.push_back(engine::MakeTemplate("Player Car", [self](GameObject& root) {
    root.tag = game::Constants::playerTag;
    root.AddComponent<engine::Rigidbody>()->mass = 1000;
    root.AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
    auto* damage = root.AddComponent<engine::Damage>();
    damage->hitPoints = damage->maxHitPoints = self->playerHitPoints;
    root.AddComponent<game::PlayerDead>();
    auto* handler = root.AddComponent<game::PickUpsHandler>();
    handler->healthPickUpEffect = Panel("Health Effect", &root.transform(), false);
    handler->oilPickUpEffect = Panel("Oil Effect", &root.transform(), false);
    handler->companionPickUpEffect = Panel("Companion Effect", &root.transform(), false);
    root.AddComponent<engine::ArcadeCar>();
    if (self->armedPlayer) {
      root.AddComponent<engine::WeaponController>();
      auto* gun =
          GameObject::Create("Gun", &root.transform())->AddComponent<engine::WeaponLauncher>();
      // Mirrors the enemy's gun, which targets the player's tag, so neither car aims at its own
      // side.
      gun->targetTags = {game::Constants::enemyTag};
      gun->damage = 10;
      gun->fireRate = 5;
    }
  }));
  // Type and target are copied into each template because they are gone when this helper returns.
  // Target counts for the mode levels alone, 10, 1000 and 15 below; the arcade levels pass 0 and
  // get arcadeTarget, 2 by default.
  auto level = [self](std::string name, LevelType type, int target) {
    return engine::MakeTemplate(name, [self, type, target](GameObject& root) {
      auto* c = root.AddComponent<game::LevelController>();
      c->levelType = type;
      // Arcade levels read the knob when built, so tests may change it after Register().
      c->tagetkill = type == LevelType::ArcadeMode ? self->arcadeTarget : target;
      if (self->levelsHaveGroup) {
        auto* g = GameObject::Create("Group", &root.transform());
        // Relative to the level's root, so the default places the group 40 units from it towards
        // negative z.
        g->transform().localPosition = self->groupAt;
        auto* group = g->AddComponent<game::AIGroup>();
        group->m_Prefabs = {self->enemy};
        group->m_SpawnInterval = self->groupSpawnInterval;
      }
    });
  };
  // The index is part of the name, "Level 0" to "Level 4", because levelName tells levels apart by
  // it alone.
  for (int i = 0; i < 5; ++i)
    content->levels.push_back(level("Level " + std::to_string(i), LevelType::ArcadeMode, 0));
  content->survivalMode = level("Survival", LevelType::SurvivalMode, 10);
  content->freeMode = level("Free", LevelType::FreeMode, 1000);
  content->coinsMode = level("Cash", LevelType::CashMode, 15);
  content->healthPickupAudioClip = Clip("pickup");
  content->bgSound = Clip("level music");
  content->bgSoundPanels = Clip("panel music");
  content->levelWinSounds = {Clip("win"), Clip("never win")};
  content->levelFailSounds = {Clip("fail"), Clip("never fail")};
  content->inGamePlaySounds = {Clip("horn"), Clip("never horn")};
  auto marker = [](const char* name) {
    return engine::MakeTemplate(name, [](GameObject& root) {
      root.AddComponent<engine::ParticleSystem>()->playOnAwake = true;
    });
  };
  // The markers do nothing but carry a name and play on awake, so a test can find by name which
  // reward or blast was chosen.
  content->rewardsOnKill = {marker("Reward A"), marker("Reward B"), marker("Reward Never")};
  content->deathEffectsParticles = {marker("Blast A"), marker("Blast Never")};

  engine::World::Get().RegisterScene(game::Constants::mainMenuName, 1,
                                     [] { GameObject::Create("Menu"); });
  // The body runs when the scene is loaded, so it picks up the content and knobs of that moment.
  engine::World::Get().RegisterScene(game::Constants::gamePlayName, 2, [self] {
    auto* shared = GameObject::Create("GameObjectsContainer");
    auto* registry = shared->AddComponent<game::GameObjectsContainer>();
    shared->AddComponent<game::GameStateHandler>();
    registry->prefabsContainer = self->content;

    auto* env = Panel("Environment", nullptr, false);
    GameObject::Create("Ground", &env->transform())->AddComponent<engine::WalkableArea>()->size = {
        400, 0, 400};
    // The road the cars' wheels stand on.
    auto* road = GameObject::Create("Road", &env->transform());
    // The box is 1 high around its centre, so its top lies at -1.55 + 0.5 = -1.05. A car at height
    // 0 has a box 1.5 high that ends at -0.75, which leaves 0.3 for the wheels.
    road->transform().localPosition = {0, -1.55f, 0};
    road->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
    registry->environment = env;

    auto* canvas = GameObject::Create("HUD");
    canvas->AddComponent<engine::Canvas>();
    auto* c = &canvas->transform();
    // A reference, so the assignments below fill the registry's own UI and not a copy.
    game::UI& ui = registry->ui;
    ui.gamePlayHud = Panel("GamePlayHud", c, true);
    ui.pausePanel = Panel("PausePanel", c, false);
    ui.gameOverPanel = Panel("GameOverPanel", c, false);
    ui.gameWinPanel = Panel("GameWinPanel", c, false);
    ui.recoverHealthPannel = Panel("RecoverHealthPannel", c, false);
    ui.playerControlsPanel = Panel("PlayerControlsPanel", c, true);
    ui.totalKillText = Label("TotalKillText", c);
    ui.targetKillText = Label("TargetKillText", c);
    ui.killPopUp = Panel("KillPopUp", c, false);
    ui.killPopUpText = Label("KillPopUpText", &ui.killPopUp->transform());
    // These three texts hang under the win panel, which must therefore be created first, and show
    // only along with it.
    ui.rewardKillTextLW = Label("RewardKillTextLW", &ui.gameWinPanel->transform());
    ui.totalRewardGainTextLW = Label("TotalRewardGainTextLW", &ui.gameWinPanel->transform());
    ui.totalKillTextLW = Label("TotalKillTextLW", &ui.gameWinPanel->transform());
    ui.healthSlider = GameObject::Create("HealthSlider", c)->AddComponent<engine::Slider>();
    ui.watchVideoToGetReward = Panel("WatchVideoToGetReward", c, false);
    ui.coinsText = Label("CoinsText", c);
    for (int i = 0; i < 3; ++i)
      ui.damageValueParticles.push_back(
          Effect(("DamageValue" + std::to_string(i)).c_str(), c, true));
    ui.levelWinEffectsContainer = Panel("LevelWinEffects", c, true);
    ui.survivedTextGameObject = Panel("SurvivedText", c, false);
    ui.congratulationsTextGameObject = Panel("CongratulationsText", c, false);
    ui.levelFailEffectsContainer = Panel("LevelFailEffects", c, true);
    ui.filedToSurvivedTextGameObject = Panel("FiledToSurvivedText", c, false);
    ui.tryAgainTextGameObject = Panel("TryAgainText", c, false);

    registry->pickUpAudioSource =
        GameObject::Create("PickUpAudio")->AddComponent<engine::AudioSource>();
    registry->particleRewardOnHealthPickUp = Effect("HealthReward", nullptr, false);
    registry->particleRewardOnMoneyBriefcasePickUp = Effect("BriefcaseReward", nullptr, false);
    registry->particleMoneyOnKill = Effect("MoneyOnKill", nullptr, true);
    // Made through a template, with the canvas as parent; the template leaves it active, so it is
    // hidden by hand afterwards.
    auto* money = engine::Instantiate(
        engine::MakeTemplate("MoneyUpwords",
                             [](GameObject& root) { root.AddComponent<engine::ParticleSystem>(); }),
        c);
    money->SetActive(false);
    registry->particleMoneyUpwords = money;

    auto* rig = GameObject::Create("CameraRig");
    auto* cam = rig->AddComponent<engine::VehicleCamera>();
    // Following a tag works here although this body has not created a player yet.
    cam->targetTag = game::Constants::playerTag;
    registry->mainCameraRccScript = cam;
    registry->cameraBlur = rig->AddComponent<engine::CameraBlur>();
    rig->AddComponent<engine::OffScreenIndicator>();

    auto* sound = GameObject::Create("SoundManagerGP");
    auto* gp = sound->AddComponent<game::SoundMangerGP>();
    gp->maxBgSound = 0.8f;
    // Music and action sounds get separate sources, so one can change clip or volume without
    // touching the other.
    gp->bgAudioSource =
        GameObject::Create("bg", &sound->transform())->AddComponent<engine::AudioSource>();
    gp->actionSoundAudioSource =
        GameObject::Create("action", &sound->transform())->AddComponent<engine::AudioSource>();
    registry->soundManagerGp = gp;

    // Created last: it makes the level, and by now the registry holds the content, HUD and sound
    // manager it may need.
    GameObject::Create("GameController")->AddComponent<game::GameController>();
  });
}

// Works only after Register, which gives the world this scene name. The frame of 1/60 second lets
// start-up work run, so the lookups above have something to return.
void CombatScene::Load() {
  engine::World::Get().LoadSceneNow(game::Constants::gamePlayName);
  engine::World::Get().Frame(1.0f / 60);
}

}  // namespace testsupport
