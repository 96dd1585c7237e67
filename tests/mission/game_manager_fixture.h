#pragma once
// A timed-mission scene as the content would author it: the interface sound player with its
// sources and clips, the HUD and end panels, three vehicle templates with physics bodies, five
// level templates, the coin-mode template, and the mission-end ad object (authored inactive)
// with a probe that counts its enablings. A "home" scene to leave to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/sound_manager.h"
#include "mission/game_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/world_fixture.h"

namespace game::missiontest {

// Stands in for the placement component: counts how often its object is enabled.
class EnableProbe : public engine::Component {
 public:
  void OnEnable() override { ++enables; }
  int enables = 0;
};

class GameManagerTest : public testsupport::WorldTest {
 protected:
  // Exact in binary, so the countdown's seconds fall on frame boundaries.
  static constexpr float kFrame = 0.25f;
  static inline const engine::Vec3 kStart{5, 0, 9};
  static inline const engine::Vec3 kCoinModeAt{7, 0, 7};

  void SetUp() override {
    WorldTest::SetUp();
    audio = &testsupport::RecordingAudio::Install();
    world->RegisterScene("TimedMission", 2, [this] { Build(); });
    world->RegisterScene("home", 1, [] { engine::GameObject::Create("Home"); });
  }

  // Stores the selection and loads the mission at game time 0.
  void Load(int mode, int level = 0, int vehicle = 0, int balance = 1000) {
    PlayerPrefsHandler::SetSelectedMode(mode);
    PlayerPrefsHandler::SetSelectedLevel(level);
    PlayerPrefsHandler::SetPlayerSelected(vehicle);
    PlayerPrefsHandler::SetCoins(balance);
    world->LoadSceneNow("TimedMission");
  }

  void Build() {
    using engine::GameObject;
    auto* soundObj = GameObject::Create("SoundManager");
    auto* sound = soundObj->AddComponent<SoundManager>();
    sound->soundsAudioSource =
        GameObject::Create("sfx", &soundObj->transform())->AddComponent<engine::AudioSource>();
    auto* music =
        GameObject::Create("music", &soundObj->transform())->AddComponent<engine::AudioSource>();
    music->SetVolume(0.8f);
    sound->bgAudioSource = music;
    sound->buttonClickClip = engine::MakeClip("click", 0.2f);
    sound->levelCompleteClip = engine::MakeClip("complete", 2);
    sound->coinPopClip = engine::MakeClip("pop", 0.3f);
    sound->coinsCounting = engine::MakeClip("counting", 0);  // until stopped

    auto* root = GameObject::Create("GameManager");
    auto* m = root->AddComponent<GameManager>();
    auto panel = [](const char* name) {
      auto* p = GameObject::Create(name);
      p->SetActive(false);
      return p;
    };
    m->pausePanel = panel("PausePanel");
    m->gameplayPanel = panel("GameplayPanel");
    m->missionCompletePanel = panel("CompletePanel");
    auto* fail = panel("FailPanel");
    auto* frame = GameObject::Create("Frame", &fail->transform());
    GameObject::Create("Headline", &frame->transform())->AddComponent<engine::Text>()->text =
        "Mission Failed";
    m->missionFailPanel = fail;

    for (int i = 0; i < 3; ++i)
      m->vehiclesPrefabs.push_back(
          engine::MakeTemplate("Car" + std::to_string(i), [](GameObject& car) {
            car.tag = "Player";
            car.AddComponent<engine::Rigidbody>();
          }));
    for (int i = 0; i < 5; ++i)
      m->levelsPrefabs.push_back(engine::MakeTemplate("Level" + std::to_string(i), nullptr));
    m->coinsModePrefab = engine::MakeTemplate("CoinsMode", nullptr, kCoinModeAt);
    m->coinsObj = GameObject::Create("CoinsDisplay");
    auto* ads = GameObject::Create("AdsCallerEnd");
    ads->SetActive(false);
    ads->AddComponent<EnableProbe>();
    m->adsCallerEnd = ads;
    m->vehcileStartPos.position = kStart;

    auto text = [](const char* name, engine::Transform* parent = nullptr) {
      auto* t = GameObject::Create(name, parent)->AddComponent<engine::Text>();
      t->text = "-";
      return t;
    };
    m->timerText = text("TimerText", &GameObject::Create("Timer")->transform());
    m->coinsTextGameplay = text("CoinsGameplay");
    m->coinsTextGameover = text("CoinsGameover");
    m->coinsEarnedText = text("CoinsEarned");
    m->levelCompleteRewardText = text("LevelReward");
    m->coinsTextGameComplete = text("TotalCoins");
    m->starGrey = std::make_shared<engine::Sprite>();
    m->starYellow = std::make_shared<engine::Sprite>();
    for (int i = 0; i < starCount; ++i) {
      auto* star = GameObject::Create("Star" + std::to_string(i));
      star->SetActive(false);
      m->stars.push_back(star->AddComponent<engine::Image>());
    }
  }

  GameManager& M() { return *GameManager::instance; }
  engine::GameObject* Timer() { return &M().timerText->transform().parent()->gameObject(); }
  engine::Rigidbody* Body() { return M().vehicleObj->GetComponent<engine::Rigidbody>(); }
  int AdEnables() { return M().adsCallerEnd->GetComponent<EnableProbe>()->enables; }
  std::string Headline() {
    return M()
        .missionFailPanel->transform()
        .GetChild(0)
        ->GetChild(0)
        ->gameObject()
        .GetComponent<engine::Text>()
        ->text;
  }
  std::vector<std::string> Sfx() const { return audio->StartedOn("sfx"); }
  int Played(const std::string& clip) const {
    int n = 0;
    for (auto& c : Sfx()) n += c == clip;
    return n;
  }
  static int Stored(const std::string& key, int missing = -1) {
    return engine::PlayerPrefs::GetInt(key, missing);
  }
  // Runs frames of kFrame until game time reaches t (from load at 0).
  void RunUntil(double t) {
    for (int i = 0; i < 100'000 && world->time() + 1e-9 < t; ++i) world->Frame(kFrame);
  }

  testsupport::RecordingAudio* audio = nullptr;
  int starCount = 0;
};

}  // namespace game::missiontest
