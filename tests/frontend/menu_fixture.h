#pragma once
// A world for the menu screens: the scene's interface sound player on a recorded source, so a
// test can count clicks and purchase sounds, and helpers that make the widgets a screen refers to.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/sound_manager.h"
#include "frontend/level_selection.h"
#include "frontend/vehicle_selection.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "support/audio_double.h"
#include "support/world_fixture.h"

namespace testsupport {

class MenuTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    audio = &RecordingAudio::Install();
    MakeSoundManager();
  }

  // Each scene of the menu holds its own player; call again after a scene load.
  void MakeSoundManager() {
    auto* obj = engine::GameObject::Create("SoundManager");
    auto* sm = obj->AddComponent<game::SoundManager>();
    sm->soundsAudioSource =
        engine::GameObject::Create("sfx", &obj->transform())->AddComponent<engine::AudioSource>();
    sm->buttonClickClip = engine::MakeClip("click", 0.1f);
    sm->purchaseClip = engine::MakeClip("purchase", 0.5f);
  }

  int Played(const std::string& clip) const {
    auto started = audio->StartedOn("sfx");
    return static_cast<int>(std::count(started.begin(), started.end(), clip));
  }
  int Clicks() const { return Played("click"); }

  static engine::GameObject* Obj(const std::string& name, engine::GameObject* parent = nullptr,
                                 bool active = true) {
    auto* o = engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
    o->SetActive(active);
    return o;
  }
  static engine::Text* Label(const std::string& name, engine::GameObject* parent = nullptr) {
    return Obj(name, parent)->AddComponent<engine::Text>();
  }
  // A button whose first child is its lock overlay.
  static engine::Button* LockableButton(const std::string& name,
                                        engine::GameObject* parent = nullptr) {
    auto* o = Obj(name, parent);
    Obj(name + " lock", o);
    return o->AddComponent<engine::Button>();
  }
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
  static bool Locked(const engine::Button* b) {
    bool overlay = b->transform().GetChild(0)->gameObject().activeSelf();
    EXPECT_EQ(overlay, !b->interactable) << b->gameObject().name << ": overlay out of step";
    return !b->interactable;
  }

  // The vehicle screen as the menu scene sets it up: ten models with model 0 shown, prices of
  // 1000 x index, select and next shown, buy hidden. Shown at once or left hidden.
  game::VehicleSelection* MakeVehicleScreen(bool shown) {
    auto* panel = Obj("VehicleSelectionPanel", nullptr, false);
    auto* v = panel->AddComponent<game::VehicleSelection>();
    for (int i = 0; i < 10; ++i) {
      v->vehicles.push_back(Obj("model" + std::to_string(i), panel, i == 0));
      v->prices.push_back(1000 * i);
      v->race.push_back(0.1f * static_cast<float>(i));
      v->brake.push_back(0.05f * static_cast<float>(i));
      v->handling.push_back(1.0f - 0.1f * static_cast<float>(i));
    }
    v->selectButton = Obj("select", panel);
    v->buyButton = Obj("buy", panel, false);
    v->priceText = Label("price", panel);
    v->coinsText = Label("coins", panel);
    v->nextButton = Obj("next", panel);
    v->prevButton = Obj("prev", panel);
    v->raceFillBar = Obj("race", panel)->AddComponent<engine::Image>();
    v->brakeFillBar = Obj("brake", panel)->AddComponent<engine::Image>();
    v->handlingFillBar = Obj("handling", panel)->AddComponent<engine::Image>();
    v->notEnoughCashPanel = Obj("NotEnoughCash", nullptr, false);
    v->storePanel = Obj("StorePanel", nullptr, false);
    v->modeSelectionPanel = Obj("ModePanel", nullptr, false);
    v->levelSelectionPanel = Obj("LevelSelectionPanel", nullptr, false);
    v->loadingPanel = Obj("Loading", nullptr, false);
    if (shown) {
      panel->SetActive(true);
      RunFrames(1);
    }
    return v;
  }

  // The level screen with n lockable buttons, shown at once or left hidden.
  game::LevelSelection* MakeLevelScreen(int n, bool shown) {
    auto* panel = Obj("LevelSelectionPanel", nullptr, false);
    auto* l = panel->AddComponent<game::LevelSelection>();
    for (int i = 0; i < n; ++i)
      l->levelButtons.push_back(LockableButton("level" + std::to_string(i), panel));
    l->vehicleSelectionPanel = Obj("VehicleSelectionPanel", nullptr, false);
    l->loadingPanel = Obj("Loading", nullptr, false);
    if (shown) panel->SetActive(true);
    return l;
  }

  RecordingAudio* audio = nullptr;
};

}  // namespace testsupport
