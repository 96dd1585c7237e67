// Renderer visibility lives apart from the widgets: it needs the cameras of the vehicle kit.
#include <algorithm>

#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"

namespace engine {

bool Renderer::isVisible() const {
  if (!enabled() || !gameObject().activeInHierarchy()) return false;
  auto cameras = World::Get().FindObjectsOfType<Camera>();
  Vec3 s = glm::abs(transform().lossyScale());
  float radius = std::max(0.0f, boundsRadius) * std::max({s.x, s.y, s.z});
  for (auto* cam : cameras) {
    if (cam->enabled() && cam->SeesSphere(transform().position(), radius)) return true;
  }
  // Cameras switched off draw nothing; only a world with none at all falls back to the switch.
  return cameras.empty();
}

}  // namespace engine
