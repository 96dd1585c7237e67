#pragma once
// A lap checkpoint: names the checkpoint that follows it. The level reads the chain; the
// checkpoint itself does nothing.
#include "platform/engine.h"

namespace game {

class LapTriggerScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> nextTrigger;
};

}  // namespace game
