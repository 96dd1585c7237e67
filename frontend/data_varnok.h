#pragma once
// The reward bridge: lives across scene loads and is where every ad network reports a finished
// rewarded video, so the store of the current scene can pay for it.
#include "platform/engine.h"

namespace game {

class Data_Varnok : public engine::Component {
 public:
  // Pays one video toward the pack picked in the active store; nothing when no store is active.
  // True when a pack counted it.
  static bool RewardedAdWatched();

  void OnStart() override;
};

}  // namespace game
