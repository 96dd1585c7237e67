#include "scenes/timed_mission_scene.h"

#include <array>
#include <string>

#include "actors/coins_rotator.h"
#include "actors/lap_trigger_script.h"
#include "actors/sound_manager.h"
#include "ads/adscaller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "frontend/scene_switch_varnok.h"
#include "mission/game_manager.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "profile/constants.h"
#include "scenes/gameplay_scene.h"
#include "scenes/sound_bank.h"
#include "scenes/ui_builder.h"

namespace game::scenes {

namespace {

using engine::GameObject;
using engine::Vec3;

// The course, in driving order from the start at the origin (facing +z); the last gate is the
// finish. About 740 units: half a minute flat out for the slowest car, so the 120 and 150 second
// clocks leave room for mistakes without being a formality.
constexpr std::array<Vec3, 6> kGates{{
    {0, 0, 120},
    {80, 0, 220},
    {180, 0, 160},
    {200, 0, 20},
    {100, 0, -60},
    {0, 0, -20},
}};
constexpr Vec3 kGateSize{14, 6, 4};
constexpr int kStars = 3;

bool IsPlayer(engine::Collider& other) {
  auto* body = other.attachedRigidbody();
  auto& obj = body ? body->gameObject() : other.gameObject();
  return obj.CompareTag(Constants::playerTag);
}

// Coins lying along the first stretch of the course, spinning; the timed modes place them.
engine::Template CoinTrail() {
  return engine::MakeTemplate(
      "CoinTrail",
      [](GameObject& root) {
        root.AddComponent<CoinsRotator>();
        for (int i = 0; i < 8; ++i) {
          auto* coin = GameObject::Create("Coin" + std::to_string(i), &root.transform());
          coin->transform().localPosition = Vec3{0, 1, 12.0f * static_cast<float>(i)};
          coin->AddComponent<engine::MeshRenderer>()->mesh = "coin";
        }
      },
      Vec3{0, 0, 20});
}

GameObject* BuildCourse() {
  auto* course = GameObject::Create("Course");
  GameObject* previous = nullptr;
  for (size_t i = 0; i < kGates.size(); ++i) {
    const bool finish = i + 1 == kGates.size();
    auto* gate = GameObject::Create(finish ? std::string("Finish") : "Gate" + std::to_string(i + 1),
                                    &course->transform());
    gate->transform().localPosition = kGates[i];
    auto* box = gate->AddComponent<engine::BoxCollider>();
    box->size = kGateSize;
    box->isTrigger = true;
    gate->AddComponent<engine::MeshRenderer>()->mesh = finish ? "finish line" : "gate";
    gate->AddComponent<LapTriggerScript>();
    gate->AddComponent<CourseGate>();
    if (previous) {
      previous->GetComponent<LapTriggerScript>()->nextTrigger = gate;
      gate->SetActive(false);  // shown once the gate before it is passed
    }
    previous = gate;
  }
  return course;
}

void BuildSound() {
  auto* obj = GameObject::Create("SoundManager");
  auto* sm = obj->AddComponent<SoundManager>();
  auto* music = GameObject::Create("Music", &obj->transform())->AddComponent<engine::AudioSource>();
  music->clip = sounds::Clip("mission music", 90);
  music->loop = true;
  music->playOnAwake = true;
  music->SetVolume(0.8f);
  sm->bgAudioSource = music;
  sm->soundsAudioSource =
      GameObject::Create("Sounds", &obj->transform())->AddComponent<engine::AudioSource>();
  sm->buttonClickClip = sounds::Clip("click", 0.1f);
  sm->levelCompleteClip = sounds::Clip("mission complete", 2.5f);
  sm->coinPopClip = sounds::Clip("coin pop", 0.3f);
  // Loops until the manager stops it after each count.
  sm->coinsCounting = sounds::Clip("coins counting", 0);
}

void BuildHud(GameManager& m) {
  auto* canvas = ui::Screen("MissionHud");
  auto button = [](const std::string& name, GameObject* parent, void (GameManager::*op)(),
                   GameManager& manager) {
    return ui::MakeButton(name, parent, [&manager, op] { (manager.*op)(); });
  };

  auto* playing = ui::Panel("GameplayPanel", canvas, false);  // the manager shows it
  m.gameplayPanel = playing;
  button("btnPause", playing, &GameManager::Pause, m);
  m.timerText = ui::Label("TimerText", ui::Panel("Timer", playing));
  auto* coins = ui::Panel("CoinsDisplay", playing);
  m.coinsObj = coins;
  m.coinsTextGameplay = ui::Label("CoinsText", coins);
  m.countText = ui::Label("CountText", playing);
  m.nitroBar = ui::FillBar("NitroBar", playing);

  auto* pause = ui::Panel("PausePanel", canvas, false);
  m.pausePanel = pause;
  button("btnResume", pause, &GameManager::Resume, m);
  button("btnRestart", pause, &GameManager::Restart, m);
  button("btnHome", pause, &GameManager::Home, m);

  auto* complete = ui::Panel("MissionCompletePanel", canvas, false);
  m.missionCompletePanel = complete;
  m.starGrey = std::make_shared<engine::Sprite>();
  m.starYellow = std::make_shared<engine::Sprite>();
  for (int i = 0; i < kStars; ++i) {
    auto* star = ui::Picture("Star" + std::to_string(i), complete);
    star->gameObject().SetActive(false);  // revealed one by one
    m.stars.push_back(star);
  }
  m.coinsEarnedText = ui::Label("CoinsEarnedText", complete);
  m.levelCompleteRewardText = ui::Label("LevelCompleteRewardText", complete);
  m.coinsTextGameComplete = ui::Label("TotalCoinsText", complete);
  m.nextButton = &button("btnNext", complete, &GameManager::Next, m)->gameObject();
  button("btnRestart", complete, &GameManager::Restart, m);
  button("btnHome", complete, &GameManager::Home, m);

  auto* fail = ui::Panel("MissionFailPanel", canvas, false);
  m.missionFailPanel = fail;
  // The manager rewrites this headline when the clock runs out.
  ui::Label("Headline", ui::Panel("Frame", fail), "Mission Failed");
  m.coinsTextGameover = ui::Label("GameoverCoinsText", fail);
  button("btnRestart", fail, &GameManager::Restart, m);
  button("btnHome", fail, &GameManager::Home, m);
}

}  // namespace

void CourseGate::OnTriggerEnter(engine::Collider& other) {
  if (!IsPlayer(other)) return;
  gameObject().SetActive(false);
  auto* link = GetComponent<LapTriggerScript>();
  if (auto* next = link ? link->nextTrigger.get() : nullptr) {
    next->SetActive(true);
    return;
  }
  if (auto* manager = engine::FindObjectOfType<GameManager>()) manager->MissionComplete();
}

void RegisterTimedMissionScene() {
  auto content = MakeGamePlayContent();
  engine::World::Get().RegisterScene(kTimedMissionName, kTimedMissionPosition, [content] {
    BuildSound();
    GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
    GameObject::Create("Ground")->AddComponent<engine::WalkableArea>()->size = {600, 0, 600};

    auto* rig = GameObject::Create("CameraRig");
    rig->AddComponent<engine::VehicleCamera>()->targetTag = Constants::playerTag;

    // Every object of the scene exists before the manager's start-up runs, so the HUD and the
    // sound player are there when it places the car and starts the clock.
    auto* root = GameObject::Create("GameManager");
    auto* m = root->AddComponent<GameManager>();
    m->vehiclesPrefabs = content->playerPrefabs;
    m->levelsPrefabs = content->levels;
    m->coinsModePrefab = CoinTrail();
    BuildHud(*m);
    BuildCourse();

    // Authored hidden: each enabling runs the mission-end placement.
    auto* ads = GameObject::Create("AdsCallerEnd");
    ads->SetActive(false);
    ads->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;
    m->adsCallerEnd = ads;
  });
}

void RegisterHomeScene() {
  engine::World::Get().RegisterScene(kHomeName, kHomePosition, [] {
    // Straight on to the menu behind the loading screen.
    GameObject::Create("SceneSwitch")->AddComponent<SceneSwitch_Varnok>()->time = 0;
  });
}

}  // namespace game::scenes
