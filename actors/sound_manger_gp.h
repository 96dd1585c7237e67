#pragma once
// Gameplay sound: the level music, a random in-game sound every 10 s, the win and fail sounds
// over the end-panel music, and a one-step music fade bound from the scene.
#include "platform/audio.h"
#include "platform/engine.h"

namespace game {

class SoundMangerGP : public engine::Component {
 public:
  engine::Ref<engine::AudioSource> bgAudioSource;
  // One clip at a time: a new win, fail or in-game sound replaces the playing one.
  engine::Ref<engine::AudioSource> actionSoundAudioSource;
  float inGamePlaySoundWaitTime = 10;
  float maxBgSound = 0;
  bool volumeDecreasingFlag = true;
  engine::RoutineHandle fadeInOutCR;

  // Plays the level music, then starts the in-game sound chain.
  void OnStart() override;

  void PlayLevelWinSound();
  void PlayLevelFailSound();
  // Moves the music volume one step of 0.1 (down to 0, then up to maxBgSound, and so on).
  void FadeInOoutSoundFunc();

  engine::Routine InGamePlaySounds();
  engine::Routine FadeInAndOutBackGroundMusic();

  static constexpr float kFadeStep = 0.1f;

 private:
  void PlayBackGroundMusic();
  void PlayBackGroundMusicOnPanels();
  void PlayMusic(const std::shared_ptr<engine::AudioClip>& clip);
  // Plays one of the clips on the action source; the last clip of the array is never drawn.
  void PlayAction(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
};

}  // namespace game
