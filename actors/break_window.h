#pragma once
// A breakable window or panel: the player or an enemy driving through it hides the intact pane,
// shows the broken version, and the whole object goes 8 s later. Anything else passes through
// and leaves it whole.
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace game {

class BreakWindow : public engine::Component {
 public:
  static constexpr double kSleepAfter = 5.0;
  static constexpr double kRemoveAfter = 8.0;

  // The broken version, inactive until the window breaks.
  engine::Ref<engine::GameObject> breakAbleObject;
  // The intact pane the player's car hides.
  engine::Ref<engine::MeshRenderer> meshRenderer;

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool broken_ = false;
};

}  // namespace game
