// Renderer visibility lives apart from the widgets: it needs the cameras of the vehicle kit.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"

namespace engine {

namespace {

bool Sees(const Camera& cam, Vec3 centre, float radius) {
  Vec3 p = cam.WorldToScreenPoint(centre);
  if (p.z + radius <= cam.nearClip) return false;
  // The sphere's size on screen, measured where it is at least as near as the near plane.
  float f = (cam.pixelHeight * 0.5f) / std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  float margin = radius * f / std::max(p.z, cam.nearClip);
  if (p.z < cam.nearClip) {
    // Straddling the near plane: project from the plane instead of behind the eye.
    Vec3 local = glm::inverse(cam.transform().rotation()) * (centre - cam.transform().position());
    p.x = cam.pixelWidth * 0.5f + local.x * f / cam.nearClip;
    p.y = cam.pixelHeight * 0.5f + local.y * f / cam.nearClip;
  }
  return p.x >= -margin && p.x <= cam.pixelWidth + margin && p.y >= -margin &&
         p.y <= cam.pixelHeight + margin;
}

}  // namespace

bool Renderer::isVisible() const {
  if (!enabled() || !gameObject().activeInHierarchy()) return false;
  auto cameras = World::Get().FindObjectsOfType<Camera>();
  Vec3 s = glm::abs(transform().lossyScale());
  float radius = std::max(0.0f, boundsRadius) * std::max({s.x, s.y, s.z});
  for (auto* cam : cameras) {
    if (cam->enabled() && Sees(*cam, transform().position(), radius)) return true;
  }
  // Cameras switched off draw nothing; only a world with none at all falls back to the switch.
  return cameras.empty();
}

}  // namespace engine
