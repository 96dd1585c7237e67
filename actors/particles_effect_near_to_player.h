#pragma once
// A scenery effect that goes off when the player drives into its volume while it is on screen,
// at most once per cool-down of game time.
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace game {

class ParticlesEffectNearToPlayer : public engine::Component {
 public:
  // Cool-down between two plays, seconds.
  float waitTimeToStopTrigger = 10.0f;
  // Time since the last play, held at the cool-down once it is reached.
  float timeDelay = 10.0f;
  std::string targetTag = "Player";
  engine::Ref<engine::ParticleSystem> particleSystemComponent;
  // Armed flag: set on the first frame, and again one frame after a cool-down has run out.
  bool couldPlay = false;
  // The effect only plays while this is visible.
  engine::Ref<engine::Renderer> rendererComponent;

  void OnUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
