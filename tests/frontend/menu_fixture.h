#pragma once
// A world for the menu screens: the scene's interface sound player on a recorded source, so a
// test can count clicks and purchase sounds, and helpers that make the widgets a screen refers to.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "actors/sound_manager.h"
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

  RecordingAudio* audio = nullptr;
};

}  // namespace testsupport
