#pragma once
// Interface sounds of a scene: short clips on one source (overlapping), and the music source.
#include "platform/audio.h"
#include "platform/engine.h"

namespace game {

class SoundManager : public engine::Component {
 public:
  // The scene's sound player; replaced only once the previous one no longer exists.
  static inline engine::Ref<SoundManager> instance;

  engine::Ref<engine::AudioSource> bgAudioSource;
  engine::Ref<engine::AudioSource> soundsAudioSource;
  engine::ClipRef buttonClickClip;
  engine::ClipRef coinPopClip;
  engine::ClipRef coinPickClip;
  engine::ClipRef nitroPickClip;
  engine::ClipRef explosionClip;
  engine::ClipRef purchaseClip;
  engine::ClipRef levelCompleteClip;
  engine::ClipRef coinsCounting;
  engine::ClipRef bipClip;
  engine::ClipRef beepClip;

  void OnCreate() override;

  // Plays the clip once on the short-clip source, over whatever it is already playing.
  void PlayOneShotClip(const engine::ClipRef& clip);
  // Stops everything on the short-clip source.
  void StopOneShotClip();
  void SetSoundFx(float volume);
  void SetMusicFx(float volume);
};

}  // namespace game
