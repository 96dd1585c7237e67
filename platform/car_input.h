#pragma once
// The player's driving controls: throttle, steering and NOS of the ArcadeCar on the same object,
// read every frame from the keys (W/S or the up and down arrows, A/D or left and right, left
// shift for NOS) and the gamepad (left stick, right trigger throttle, left trigger brake, the
// east button NOS). The window host feeds real keys; headless runs feed scripted ones.
#include "platform/scene_object.h"

namespace engine {

class ArcadeCar;

class CarInput : public Component {
 public:
  void OnStart() override;
  void OnUpdate() override;

 private:
  Ref<ArcadeCar> car_;
};

}  // namespace engine
