/*
 * Turns the car's speed into the pitch and volume of a looping source on a child object, and plays
 * the boost clip when NOS switches on.
 */
#include "platform/audio/engine_sound.h"

#include <algorithm>

namespace engine {

void EngineSound::OnStart() {
  car_ = GetComponent<ArcadeCar>();
  auto* obj = GameObject::Create("Engine Sound", &transform());
  auto* s = obj->AddComponent<AudioSource>();
  s->spatial = true;
  s->minDistance = minDistance;
  s->maxDistance = maxDistance;
  s->loop = true;
  s->clip = engineClip;
  source_ = s;
  // Run before Play so the loop starts at the pitch and volume for the current speed.
  OnUpdate();
  if (engineClip) s->Play();
}

void EngineSound::OnUpdate() {
  auto* s = source_.get();
  auto* car = car_.get();
  if (!s || !car) return;
  // Past the top speed (NOS) the engine keeps climbing a little.
  float r = std::clamp(car->speed() / std::max(car->maxSpeed, 1e-3f), 0.0f, 1.3f);
  // At half the top speed the default pitch is 0.6 + 1.1 x 0.5 = 1.15.
  s->SetPitch(idlePitch + (topPitch - idlePitch) * r);
  s->SetVolume(idleVolume + (topVolume - idleVolume) * std::min(r, 1.0f));
  if (car->nos && !boosting_ && boostClip)
    s->PlayOneShot(boostClip, 1.0f / std::max(s->volume(), 0.1f));  // full level whatever the speed
  boosting_ = car->nos;
}

}  // namespace engine
