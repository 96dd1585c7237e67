#pragma once
// How the game's effects look and when the car-borne ones play: sparks where a shot lands, the
// fireball and smoke of a death, the NOS flame, the pickups' bursts and the scenery's sparks.
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"

namespace game {
class GameStateHandler;
}

namespace game::scenes {

namespace effects {
engine::ParticleLook HitSparks();
engine::ParticleLook Explosion();
engine::ParticleLook Fireball();
engine::ParticleLook Smoke();
engine::ParticleLook NosFlame();
engine::ParticleLook HealthGlow();
engine::ParticleLook OilSplash();
engine::ParticleLook CompanionSparkle();
engine::ParticleLook ScenerySparks();
// The HUD's flourishes, in the screen's reference pixels: a burst of sparks of a colour (coins
// counted, a hit) and a glow that rises from its place (money sent up, health taken).
engine::ParticleLook HudSparks(engine::Color color);
engine::ParticleLook HudRisingGlow(engine::Color color);
}  // namespace effects

// On a car: a burst of sparks from its "Hit Sparks" child each time its hit points drop.
class HitSparks : public engine::Component {
 public:
  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::Ref<engine::Damage> damage_;
  engine::Ref<engine::ParticleSystem> sparks_;
  int last_ = 0;
};

// On the player's car: the exhaust flame burns while NOS is held, from the keys or the button.
class NosFlame : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> flame;

  void OnStart() override;
  void OnUpdate() override;

 private:
  engine::Ref<engine::ArcadeCar> car_;
  engine::Ref<GameStateHandler> state_;
};

// Adds the hit sparks to a car; with rearZ, also the NOS flame at its tail.
void AddHitSparks(engine::GameObject& car);
void AddNosFlame(engine::GameObject& car, float rearZ);

// A death effect template: a fireball with smoke rising from it; `also` adds to its root (its
// sound, say).
engine::Template DeathEffect(const std::string& name, const engine::ParticleLook& fire,
                             std::function<void(engine::GameObject&)> also = nullptr);

}  // namespace game::scenes
