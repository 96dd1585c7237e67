/*
 * Builds the game's particle looks as plain values and decides when the ones carried by cars play.
 * AddHitSparks and AddNosFlame give a car an emitter child, then the component that drives it.
 * From there the components poll on update: one compares hit points with the previous update, the
 * other reads the NOS state. Death effects need no such driver, since their particle systems play
 * on awake.
 */
#include "scenes/effects.h"

#include "mission/game_state_handler.h"

namespace game::scenes {

namespace effects {

using engine::ParticleLook;

ParticleLook HitSparks() {
  ParticleLook l;
  l.startColor = {1, 0.9f, 0.5f, 1};
  l.endColor = {1, 0.4f, 0.05f, 0};
  l.startSize = 0.28f;
  l.endSize = 0.06f;
  l.lifetime = 0.4f;
  l.speed = 9;
  l.spread = 70;
  l.gravity = -12;
  l.burst = 20;
  return l;
}

ParticleLook Explosion() {
  ParticleLook l;
  l.startColor = {1, 0.85f, 0.4f, 1};
  l.endColor = {0.8f, 0.15f, 0.02f, 0};
  l.startSize = 1.6f;
  l.endSize = 3.2f;
  l.lifetime = 0.8f;
  l.speed = 7;
  l.spread = 180;
  l.gravity = 2;
  l.burst = 60;
  return l;
}

ParticleLook Fireball() {
  // Only the lifetime, 0.8, and the fields Explosion leaves at their defaults carry over, so
  // changing those there changes the fireball too.
  ParticleLook l = Explosion();
  l.startColor = {1, 0.6f, 0.2f, 1};
  l.endColor = {0.5f, 0.05f, 0.0f, 0};
  l.startSize = 2.2f;
  l.endSize = 4.0f;
  l.speed = 4;
  l.spread = 60;
  l.gravity = 4;
  l.burst = 45;
  return l;
}

ParticleLook Smoke() {
  ParticleLook l;
  l.startColor = {0.25f, 0.24f, 0.23f, 0.8f};
  l.endColor = {0.5f, 0.5f, 0.5f, 0};
  l.startSize = 1.2f;
  l.endSize = 4.5f;
  l.lifetime = 2.5f;
  l.speed = 2.5f;
  l.spread = 25;
  l.gravity = 1.5f;
  l.burst = 10;
  l.rate = 14;
  // Additive blending can only brighten what lies behind, so dark grey smoke would hardly show
  // with it.
  l.additive = false;
  return l;
}

ParticleLook NosFlame() {
  ParticleLook l;
  l.startColor = {0.5f, 0.7f, 1, 1};
  l.endColor = {1, 0.4f, 0.1f, 0};
  l.startSize = 0.45f;
  l.endSize = 0.1f;
  l.lifetime = 0.25f;
  l.speed = 8;
  l.spread = 10;
  l.gravity = 0;
  l.burst = 4;
  l.rate = 90;
  return l;
}

ParticleLook HealthGlow() {
  ParticleLook l;
  l.startColor = {0.4f, 1, 0.5f, 1};
  l.endColor = {1, 1, 1, 0};
  l.startSize = 0.35f;
  l.endSize = 0.1f;
  l.lifetime = 1.0f;
  l.speed = 2.5f;
  l.spread = 40;
  l.gravity = 1.5f;
  l.burst = 30;
  l.rate = 20;
  return l;
}

ParticleLook OilSplash() {
  ParticleLook l;
  l.startColor = {0.08f, 0.07f, 0.06f, 1};
  l.endColor = {0.2f, 0.18f, 0.15f, 0};
  l.startSize = 0.4f;
  l.endSize = 0.7f;
  l.lifetime = 0.8f;
  l.speed = 4;
  l.spread = 50;
  l.gravity = -9;
  l.burst = 30;
  l.additive = false;
  return l;
}

ParticleLook CompanionSparkle() {
  ParticleLook l;
  l.startColor = {0.3f, 0.85f, 1, 1};
  l.endColor = {0.9f, 0.95f, 1, 0};
  l.startSize = 0.3f;
  l.endSize = 0.05f;
  l.lifetime = 0.9f;
  l.speed = 3;
  l.spread = 180;
  l.gravity = 0.5f;
  l.burst = 40;
  l.rate = 15;
  return l;
}

ParticleLook ScenerySparks() {
  // End colour, both sizes and gravity still come from HitSparks, so retuning those there alters
  // the scenery too.
  ParticleLook l = HitSparks();
  l.startColor = {1, 0.95f, 0.7f, 1};
  l.speed = 11;
  l.spread = 30;
  l.lifetime = 0.7f;
  l.burst = 50;
  l.rate = 40;
  return l;
}

ParticleLook HudSparks(engine::Color color) {
  ParticleLook l;
  l.startColor = color;
  // Green and blue shrink while red stays, so the sparks redden as they fade: {1, 0.55, 0.15} ends
  // at {1, 0.33, 0.06} with alpha 0.
  l.endColor = {color.r, color.g * 0.6f, color.b * 0.4f, 0};
  l.startSize = 24;
  l.endSize = 8;
  l.lifetime = 0.8f;
  l.speed = 320;
  l.gravity = -420;
  l.burst = 28;
  return l;
}

ParticleLook HudRisingGlow(engine::Color color) {
  ParticleLook l;
  l.startColor = color;
  l.endColor = {1, 1, 1, 0};
  l.startSize = 26;
  l.endSize = 8;
  l.lifetime = 1.0f;
  l.speed = 90;
  l.spread = 35;
  l.gravity = 60;
  l.burst = 14;
  l.rate = 16;
  return l;
}

}  // namespace effects

void HitSparks::OnStart() {
  damage_ = GetComponent<engine::Damage>();
  // The name must match the child AddHitSparks creates; otherwise sparks_ stays empty and hits
  // show nothing.
  if (auto* t = transform().Find("Hit Sparks"))
    sparks_ = t->gameObject().GetComponent<engine::ParticleSystem>();
  // Starts from the current hit points, so the first update does not compare against 0.
  if (auto* d = damage_.get()) last_ = d->hitPoints;
}

void HitSparks::OnUpdate() {
  auto* d = damage_.get();
  if (!d) return;
  if (d->hitPoints < last_)
    if (auto* s = sparks_.get()) s->Play();
  // Stored after gains as well as losses, so a repair raises the mark: 600 to 580 sparks, back to
  // 600 does not, and 590 sparks again. Several hits between two updates make one burst.
  last_ = d->hitPoints;
}

void NosFlame::OnStart() {
  car_ = GetComponent<engine::ArcadeCar>();
  state_ = GameStateHandler::Instance();
}

void NosFlame::OnUpdate() {
  auto* f = flame.get();
  if (!f) return;
  auto* car = car_.get();
  auto* state = state_.get();
  // Either source lights the flame, and both must be off before it stops.
  const bool on = (car && car->nos) || (state && state->NOSInputFlag);
  // The isPlaying checks make Play and Stop run on changes only, not on every update while NOS is
  // held.
  if (on && !f->isPlaying()) f->Play();
  if (!on && f->isPlaying()) f->Stop();
}

void AddHitSparks(engine::GameObject& car) {
  auto* obj = engine::GameObject::Create("Hit Sparks", &car.transform());
  obj->transform().localPosition = {0, 0.3f, 0};
  auto* sparks = obj->AddComponent<engine::ParticleSystem>();
  sparks->look = effects::HitSparks();
  sparks->duration = 0.2f;
  car.AddComponent<HitSparks>();
}

void AddNosFlame(engine::GameObject& car, float rearZ) {
  auto* obj = engine::GameObject::Create("NOS Flame", &car.transform());
  // rearZ is negative for the tail, as +z is forward: a car 4 long gets -4 * 0.5 - 0.1 = -2.1 from
  // the vehicle template.
  obj->transform().localPosition = {0, -0.35f, rearZ};
  // Particles leave along the object's up axis: turned to point out of the tail.
  obj->transform().localRotation = engine::AngleAxis(-90, {1, 0, 0});
  auto* flame = obj->AddComponent<engine::ParticleSystem>();
  flame->look = effects::NosFlame();
  // Looping keeps the flame burning until NosFlame stops it.
  flame->loop = true;
  car.AddComponent<NosFlame>()->flame = flame;
}

engine::Template DeathEffect(const std::string& name, const engine::ParticleLook& fire,
                             std::function<void(engine::GameObject&)> also) {
  // fire and also are captured by value because the template keeps this builder after DeathEffect
  // has returned.
  return engine::MakeTemplate(name, [fire, also](engine::GameObject& root) {
    auto* burst = root.AddComponent<engine::ParticleSystem>();
    burst->look = fire;
    burst->playOnAwake = true;
    auto* smoke = engine::GameObject::Create("Smoke", &root.transform());
    smoke->transform().localPosition = {0, 0.5f, 0};
    auto* plume = smoke->AddComponent<engine::ParticleSystem>();
    plume->look = effects::Smoke();
    plume->duration = 2.0f;
    plume->playOnAwake = true;
    // Runs last, so the callback finds the root with its burst and smoke in place; an empty
    // callback is skipped.
    if (also) also(root);
  });
}

}  // namespace game::scenes
