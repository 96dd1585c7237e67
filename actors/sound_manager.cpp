#include "actors/sound_manager.h"

namespace game {

void SoundManager::OnCreate() {
  // A second player in the same scene leaves the registered one alone.
  if (!instance) instance = this;
}

void SoundManager::PlayOneShotClip(const engine::ClipRef& clip) {
  if (auto* s = soundsAudioSource.get()) s->PlayOneShot(clip);
}

void SoundManager::StopOneShotClip() {
  if (auto* s = soundsAudioSource.get()) s->Stop();
}

void SoundManager::SetSoundFx(float volume) {
  if (auto* s = soundsAudioSource.get()) s->SetVolume(volume);
}

void SoundManager::SetMusicFx(float volume) {
  if (auto* s = bgAudioSource.get()) s->SetVolume(volume);
}

}  // namespace game
