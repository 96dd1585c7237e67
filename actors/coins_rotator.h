#pragma once
// Spins the coins under its object, 100 degrees per second of game time each about its own
// vertical axis. Only the children present when it starts spin; later ones are left alone.
#include <vector>

#include "platform/engine.h"

namespace game {

class CoinsRotator : public engine::Component {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  void OnStart() override;
  void OnUpdate() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> coins;
};

}  // namespace game
