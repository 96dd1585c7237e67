#include "actors/sound_manger_gp.h"

#include "mission/game_objects_container.h"

namespace game {

namespace {

const PrefabsContainer* Content() {
  auto* registry = GameObjectsContainer::Instance();
  return registry ? registry->prefabsContainer.get() : nullptr;
}

}  // namespace

void SoundMangerGP::OnStart() {
  PlayBackGroundMusic();
  StartCoroutine(InGamePlaySounds());
}

void SoundMangerGP::PlayMusic(const std::shared_ptr<engine::AudioClip>& clip) {
  auto* source = bgAudioSource.get();
  if (!source) return;
  source->clip = clip;
  source->SetVolume(maxBgSound);
  source->Play();
}

void SoundMangerGP::PlayBackGroundMusic() {
  if (auto* c = Content()) PlayMusic(c->bgSound);
}

void SoundMangerGP::PlayBackGroundMusicOnPanels() {
  if (auto* c = Content()) PlayMusic(c->bgSoundPanels);
}

void SoundMangerGP::PlayAction(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
  // The draw's upper bound is count - 1, exclusive, so the last clip never plays (one clip: 0).
  // An empty array is a content error; it plays nothing rather than reading past the end.
  if (clips.empty()) return;
  int index = engine::Random::Range(0, static_cast<int>(clips.size()) - 1);
  auto* source = actionSoundAudioSource.get();
  if (!source) return;
  source->clip = clips[index];
  source->Play();
}

engine::Routine SoundMangerGP::InGamePlaySounds() {
  co_await engine::WaitForSeconds(inGamePlaySoundWaitTime);
  if (auto* c = Content()) PlayAction(c->inGamePlaySounds);
  StartCoroutine(InGamePlaySounds());
}

void SoundMangerGP::PlayLevelWinSound() {
  PlayBackGroundMusicOnPanels();
  if (auto* c = Content()) PlayAction(c->levelWinSounds);
}

void SoundMangerGP::PlayLevelFailSound() {
  PlayBackGroundMusicOnPanels();
  if (auto* c = Content()) PlayAction(c->levelFailSounds);
}

void SoundMangerGP::FadeInOoutSoundFunc() {
  fadeInOutCR = StartCoroutine(FadeInAndOutBackGroundMusic());
}

engine::Routine SoundMangerGP::FadeInAndOutBackGroundMusic() {
  const double startedAt = engine::Time::timeAsDouble();
  co_await engine::WaitForSeconds(engine::Time::deltaTime());
  // A frozen game gives a wait of 0; the step still waits for game time to move.
  while (engine::Time::timeAsDouble() <= startedAt) co_await engine::NextFrame();

  auto* source = bgAudioSource.get();
  if (!source) co_return;
  if (volumeDecreasingFlag) {
    float v = source->volume() - kFadeStep;
    if (v <= 0) {
      v = 0;
      volumeDecreasingFlag = false;
    }
    source->SetVolume(v);
  } else {
    float v = source->volume() + kFadeStep;
    if (v >= maxBgSound) {
      v = maxBgSound;
      volumeDecreasingFlag = true;
      if (fadeInOutCR.IsRunning()) StopCoroutine(fadeInOutCR);
    }
    source->SetVolume(v);
  }
}

}  // namespace game
