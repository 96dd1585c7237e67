#pragma once
// Camera blur filter: blurs the screen outside a clear area of focusSize.
#include "platform/scene_object.h"

namespace engine {

// Enabled through the component's own switch; the smaller focusSize, the more is blurred.
class CameraBlur : public Component {
 public:
  float focusSize = 64.0f;
};

}  // namespace engine
