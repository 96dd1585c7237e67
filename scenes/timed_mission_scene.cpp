/*
 * Builds the timed mission scene and the small scene behind its home buttons. Registering the
 * mission stores a loader that creates the sound player, ground, camera, GameManager, HUD, gates
 * and a hidden ad object, and fills in the manager's fields with the parts it drives. In play, a
 * gate entered by the player's car hides itself and shows the gate linked to it; the one with no
 * link reports MissionComplete. HUD buttons call straight into that same manager.
 */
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
#include "scenes/arena.h"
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

// The tag is read from the rigidbody's object when the collider has one, so a collider on a child
// of the car counts by the tag of the car itself. A collider with no rigidbody is judged by its
// own object.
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
          DressCoin(*coin);
        }
      },
      Vec3{0, 0, 20});
}

// Makes one gate per entry of kGates and links each to the one after it. CourseGate goes by that
// chain alone, so the finish is whichever gate has no link.
GameObject* BuildCourse() {
  auto* course = GameObject::Create("Course");
  GameObject* previous = nullptr;
  for (size_t i = 0; i < kGates.size(); ++i) {
    // Gates are numbered from 1: i = 0 gives Gate1 and i = 4 gives Gate5; at i = 5, i + 1 equals
    // the size of 6, so the last is named Finish.
    const bool finish = i + 1 == kGates.size();
    auto* gate = GameObject::Create(finish ? std::string("Finish") : "Gate" + std::to_string(i + 1),
                                    &course->transform());
    gate->transform().localPosition = kGates[i];
    auto* box = gate->AddComponent<engine::BoxCollider>();
    box->size = kGateSize;
    box->isTrigger = true;
    gate->AddComponent<engine::MeshRenderer>()->mesh = finish ? "finish line" : "gate";
    DressGate(*gate, kGateSize, finish);
    gate->AddComponent<LapTriggerScript>();
    gate->AddComponent<CourseGate>();
    // The first gate has no predecessor, so it skips this block and stays active; without one
    // active gate the chain could not be started.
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
  namespace style = ui::style;
  auto* canvas = ui::Screen("MissionHud");
  // The handler keeps a reference to the manager, not a copy, so the manager has to outlive the
  // buttons. The 220 by 60 size replaces MakeButton's 260 by 60: three of them with 16 between
  // take 692 of the dialog row's 740.
  auto button = [](const std::string& name, GameObject* parent, void (GameManager::*op)(),
                   GameManager& manager, const char* caption,
                   engine::Color face = style::kSecondary) {
    auto* b = ui::MakeButton(
        name, parent, [&manager, op] { (manager.*op)(); }, caption, face);
    ui::Rect(&b->gameObject()).sizeDelta = {220, 60};
    return b;
  };
  // A dialog's window and its row of buttons.
  auto dialog = [](GameObject* panel, const char* title) {
    // The title goes into the window, but the button row hangs on the panel beside it, 130 below
    // the centre and so still over the window, which reaches 210 down.
    ui::Title(&ui::Window(panel, {800, 420})->gameObject(), title, 18);
    auto* row = ui::Place(ui::Panel("Buttons", panel), ui::kCenter, {740, 64}, {0, -130});
    ui::Group(row, engine::LayoutGroup::Kind::Horizontal, 16);
    return row;
  };

  auto* playing = ui::Panel("GameplayPanel", canvas, false);  // the manager shows it
  m.gameplayPanel = playing;
  auto* pause = ui::Place(button("btnPause", playing, &GameManager::Pause, m, "II"), ui::kTopLeft,
                          {72, 72}, {20, -20});
  // Escape presses Pause while this panel has the keys, and the pause panel's own scope makes it
  // press Resume. Arrow movement is switched off for this scope but left alone on the others.
  ui::Scope(playing, pause)->arrows = false;
  auto* timer = ui::Place(ui::Panel("Timer", playing), ui::kTop, {240, 60}, {0, -20});
  m.timerText = ui::Fill(ui::Label("TimerText", timer, "", style::kTitle));
  auto* coins = ui::Place(ui::Panel("CoinsDisplay", playing), ui::kTopRight, {220, 56}, {-20, -20});
  m.coinsObj = coins;
  ui::Place(ui::Icon("CoinIcon", coins, ui::CoinSprite()), ui::kLeft, {40, 40}, {8, 0});
  m.coinsTextGameplay = ui::Fill(ui::Label("CoinsText", coins, "", style::kHeading), 56);
  m.coinsTextGameplay->color = style::kGold;
  m.countText = ui::Place(ui::Label("CountText", playing, "", 96), ui::kCenter, {400, 140});
  auto* nitro = ui::Place(ui::Panel("Nitro", playing), ui::kBottom, {420, 40}, {0, 20});
  ui::Place(ui::Label("Caption", nitro, "Nitro", style::kSmall), ui::kLeft, {90, 40});
  m.nitroBar = ui::Place(ui::FillBar("NitroBar", nitro, style::kPrimary), ui::kRight, {320, 20});

  auto* pausePanel = ui::Cover(ui::Panel("PausePanel", canvas, false));
  m.pausePanel = pausePanel;
  auto* row = dialog(pausePanel, "Paused");
  auto* resume = button("btnResume", row, &GameManager::Resume, m, "Resume", style::kGood);
  button("btnRestart", row, &GameManager::Restart, m, "Restart");
  button("btnHome", row, &GameManager::Home, m, "Main Menu");
  ui::Scope(pausePanel, resume);

  auto* complete = ui::Cover(ui::Panel("MissionCompletePanel", canvas, false));
  m.missionCompletePanel = complete;
  m.starGrey = std::make_shared<engine::Sprite>();
  m.starYellow = ui::StarSprite();
  auto* stars = ui::Place(ui::Panel("Stars", complete), ui::kCenter, {300, 80}, {0, 110});
  ui::Group(stars, engine::LayoutGroup::Kind::Horizontal, 10);
  for (int i = 0; i < kStars; ++i) {
    auto* star = ui::Picture("Star" + std::to_string(i), stars);
    ui::Rect(&star->gameObject()).sizeDelta = {80, 80};
    star->raycastTarget = false;
    star->gameObject().SetActive(false);  // revealed one by one
    m.stars.push_back(star);
  }
  // From here row means the buttons of this panel, no longer those of the pause panel. Cover has
  // given it a scope, but no back button is set here for Escape.
  row = dialog(complete, "Mission Complete");
  auto* totals = ui::Place(ui::Panel("Totals", complete), ui::kCenter, {600, 120}, {0, 0});
  ui::Group(totals, engine::LayoutGroup::Kind::Vertical, 4);
  auto total = [&](const char* name, const char* caption) {
    return ui::TotalRow(totals, name, caption, 36, style::kBody, style::kBody);
  };
  m.coinsEarnedText = total("CoinsEarnedText", "Coins earned");
  m.levelCompleteRewardText = total("LevelCompleteRewardText", "Completion reward");
  m.coinsTextGameComplete = total("TotalCoinsText", "Total coins");
  m.nextButton = &button("btnNext", row, &GameManager::Next, m, "Next", style::kGood)->gameObject();
  button("btnRestart", row, &GameManager::Restart, m, "Restart");
  button("btnHome", row, &GameManager::Home, m, "Main Menu");

  // Cover puts its backdrop on the panel itself rather than on a child, which leaves the first
  // child's place free for Frame. The dialog helper is not used here: it would name the window
  // Window and its headline Title.
  auto* fail = ui::Cover(ui::Panel("MissionFailPanel", canvas, false));
  m.missionFailPanel = fail;
  // The manager rewrites this headline when the clock runs out.
  // The window is the panel's first child, its headline the window's first.
  auto* frame = ui::Place(ui::Picture("Frame", fail), ui::kCenter, {800, 420});
  frame->color = style::kWindow;
  ui::Place(ui::Label("Headline", &frame->gameObject(), "Mission Failed", style::kTitle), ui::kTop,
            {760, 60}, {0, -18});
  m.coinsTextGameover = ui::Place(ui::Label("GameoverCoinsText", fail, "", style::kHeading),
                                  ui::kCenter, {600, 50}, {0, 20});
  m.coinsTextGameover->color = style::kGold;
  auto* failRow = ui::Place(ui::Panel("Buttons", fail), ui::kCenter, {500, 64}, {0, -130});
  ui::Group(failRow, engine::LayoutGroup::Kind::Horizontal, 16);
  ui::Scope(fail, button("btnRestart", failRow, &GameManager::Restart, m, "Restart", style::kGood));
  button("btnHome", failRow, &GameManager::Home, m, "Main Menu");
}

}  // namespace

// Other cars and loose objects are turned away first. A passed gate is hidden and nothing here
// shows it again, so it counts once. Entering Gate5 shows Finish; entering Finish finds no link
// and falls through to the manager.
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

// The content is made once here; the loader captures its own copy of the handle, because the local
// one is gone when this function returns.
void RegisterTimedMissionScene() {
  auto content = MakeGamePlayContent();
  engine::World::Get().RegisterScene(kTimedMissionName, kTimedMissionPosition, [content] {
    BuildSound();
    GameObject::Create("CheckInternetPing")->AddComponent<CheckInternetPing_Varnok>();
    auto* ground = GameObject::Create("Ground");
    ground->AddComponent<engine::WalkableArea>()->size = {600, 0, 600};
    BuildCourseArena(*ground, {kGates.begin(), kGates.end()}, 11);

    auto* rig = GameObject::Create("CameraRig");
    // The car is not built in this loader, so the camera is told a tag to follow rather than an
    // object; IsPlayer looks for the same tag.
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
    // Hidden before the component is added, so the ad caller does not sit on an active object
    // while the scene is being built.
    ads->SetActive(false);
    ads->AddComponent<Adscaller_Varnok>()->adLocation = AdLocation::GameEnd;
    m->adsCallerEnd = ads;
  });
}

// The zero is written after AddComponent has returned, so SceneSwitch_Varnok has to read time
// later than its own creation.
void RegisterHomeScene() {
  engine::World::Get().RegisterScene(kHomeName, kHomePosition, [] {
    // Straight on to the menu behind the loading screen.
    GameObject::Create("SceneSwitch")->AddComponent<SceneSwitch_Varnok>()->time = 0;
  });
}

}  // namespace game::scenes
