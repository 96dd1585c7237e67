#include "actors/particles_effect_near_to_player.h"

namespace game {

void ParticlesEffectNearToPlayer::OnUpdate() {
  const float t = timeDelay;
  if (t == 0)
    couldPlay = false;
  else if (t == waitTimeToStopTrigger)
    couldPlay = true;
  if (t >= 0 && t <= waitTimeToStopTrigger) timeDelay += engine::Time::deltaTime();
  // Held exactly at the cool-down, so the equality above re-arms it on the next frame.
  if (timeDelay > waitTimeToStopTrigger) timeDelay = waitTimeToStopTrigger;
}

void ParticlesEffectNearToPlayer::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(targetTag) || !couldPlay) return;
  auto* view = rendererComponent.get();
  auto* effect = particleSystemComponent.get();
  if (!view || !view->isVisible() || !effect) return;
  effect->Play();
  timeDelay = 0;
}

}  // namespace game
