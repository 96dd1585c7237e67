#pragma once
// On the kill pop-up: its animation calls DisableEnemyKilledPopUp when it ends.
#include "platform/engine.h"

namespace game {

class AnimationActionTrigger : public engine::Component {
 public:
  // Hides the registry's kill pop-up; nothing happens without a registry or a pop-up.
  void DisableEnemyKilledPopUp();
};

}  // namespace game
