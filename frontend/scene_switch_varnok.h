#pragma once
// The splash scene's switch: loads the menu behind the loading screen `time` seconds after it
// first runs.
#include "platform/engine.h"

namespace game {

class SceneSwitch_Varnok : public engine::Component {
 public:
  int time = 3;  // whole seconds, a scene setting

  void Switch();
  void OnStart() override;
};

}  // namespace game
