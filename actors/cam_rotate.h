#pragma once
// A showroom turntable: it spins on its own, follows a horizontal drag of the primary pointer
// (one degree per 5 pixels), and the camera rig eases toward it.
#include "platform/engine.h"

namespace game {

class CamRotate : public engine::Component {
 public:
  engine::Ref<engine::GameObject> camObj;  // the camera rig
  engine::Ref<engine::GameObject> target;  // the turntable
  // Degrees per second of the spin while nobody drags.
  float speed = 0.0f;

  void OnUpdate() override;

 private:
  engine::Vec2 prevPos{0.0f};
};

}  // namespace game
