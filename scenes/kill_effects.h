#pragma once
// Kill feedback of the gameplay scene.
#include "platform/engine.h"

namespace game::scenes {

// On every enemy car: when it dies, a kill reward drops where it was and the money and death
// effects play there. The death effect is parented to a spot left behind, not to the wreck,
// which is removed at the end of the frame.
class KillEffects : public engine::Component {
 public:
  static constexpr double kSpotSeconds = 3.0;  // as long as the death effect lasts
  void OnStart() override;
};

// On the kill pop-up, beside its AnimationActionTrigger: the pop-up's short animation, which
// raises its end event `length` seconds of game time after the pop-up is shown, so the pop-up
// hides itself again.
class KillPopUpAnimation : public engine::Component {
 public:
  float length = 1.2f;

  void OnEnable() override { elapsed_ = 0; }
  void OnUpdate() override;

 private:
  float elapsed_ = 0;
};

}  // namespace game::scenes
