#pragma once
// Weapon and damage kit: per-object damage components holding hit points.
#include "platform/scene_object.h"

namespace engine {

// Hit points of one object. The game raises both values (harder modes) and reads them for the
// health bar and the fail check.
class Damage : public Component {
 public:
  int hitPoints = 100;
  int maxHitPoints = 100;
};

}  // namespace engine
