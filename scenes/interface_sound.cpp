/*
 * Builds a small object tree for sound: a parent carrying the SoundManager and two children, each
 * with its own audio source, one for music and one for effects. Clips are fetched from the sound
 * bank by name and length in seconds, and the caller gets a plain pointer to the finished
 * component.
 */
#include "scenes/interface_sound.h"

#include <memory>
#include <string>

#include "actors/sound_manager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "scenes/sound_bank.h"

namespace game::scenes {

namespace {

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds) {
  return sounds::Clip(name, seconds);
}

}  // namespace

SoundManager* BuildInterfaceSound() {
  auto* obj = engine::GameObject::Create("SoundManager");
  auto* sm = obj->AddComponent<SoundManager>();
  // Two sources keep the music's playback separate from that of the short effects.
  sm->bgAudioSource =
      engine::GameObject::Create("Music", &obj->transform())->AddComponent<engine::AudioSource>();
  sm->soundsAudioSource =
      engine::GameObject::Create("Sounds", &obj->transform())->AddComponent<engine::AudioSource>();
  sm->buttonClickClip = Clip("click", 0.1f);
  sm->coinPopClip = Clip("coin pop", 0.3f);
  sm->coinPickClip = Clip("coin pick", 0.3f);
  sm->nitroPickClip = Clip("nitro", 0.5f);
  sm->explosionClip = Clip("explosion", 1.5f);
  sm->purchaseClip = Clip("purchase", 0.8f);
  sm->levelCompleteClip = Clip("level complete", 2.0f);
  sm->coinsCounting = Clip("coins counting", 1.0f);
  sm->bipClip = Clip("bip", 0.2f);
  sm->beepClip = Clip("beep", 0.2f);
  return sm;
}

}  // namespace game::scenes
