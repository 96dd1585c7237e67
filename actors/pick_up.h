#pragma once
// World pickups (health, oil, companion) that act on the player's vehicle directly. The pickup
// sits two levels below the object that is removed a second after it is taken.
#include <cstdint>

#include "platform/audio.h"
#include "platform/engine.h"

namespace game {

class PickUp : public engine::Component {
 public:
  enum class PickUpType : int32_t { Health = 0, Oil = 1, Companion = 2 };

  static constexpr float kOutsideArcadeHealth = 200;

  engine::ClipRef pickUpSound;
  PickUpType pickUpType = PickUpType::Health;
  float value = 50;

  void OnStart() override;  // takes the object's audio source, adding one when there is none
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace game
