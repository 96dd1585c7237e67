#pragma once
// The sound of a car of the vehicle kit: its engine loop, higher and louder the faster the car
// goes, heard from the car; and a boost clip each time its NOS goes on.
#include "platform/audio.h"
#include "platform/vehicle_kit.h"

namespace engine {

// Needs an ArcadeCar on its object. Plays on an audio source of its own child object.
class EngineSound : public Component {
 public:
  ClipRef engineClip;
  ClipRef boostClip;
  // At rest and at the car's top speed; in between they follow the speed in a straight line.
  float idlePitch = 0.6f;
  float topPitch = 1.7f;
  float idleVolume = 0.25f;
  float topVolume = 0.6f;
  float minDistance = 6.0f;
  float maxDistance = 300.0f;

  void OnStart() override;
  void OnUpdate() override;
  AudioSource* source() const { return source_.get(); }

 private:
  Ref<ArcadeCar> car_;
  Ref<AudioSource> source_;
  bool boosting_ = false;
};

}  // namespace engine
