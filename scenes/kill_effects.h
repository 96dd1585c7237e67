#pragma once
// On every enemy car: when it dies, a kill reward drops where it was and the money and death
// effects play there. The death effect is parented to a spot left behind, not to the wreck,
// which is removed at the end of the frame.
#include "platform/engine.h"

namespace game::scenes {

class KillEffects : public engine::Component {
 public:
  static constexpr double kSpotSeconds = 3.0;  // as long as the death effect lasts
  void OnStart() override;
};

}  // namespace game::scenes
