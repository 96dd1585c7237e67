/*
 * Each frame eases the camera toward the table's current rotation first, then turns the table by
 * the drag or the idle spin.
 */
#include "actors/cam_rotate.h"

#include "platform/input.h"

namespace game {

void CamRotate::OnUpdate() {
  using engine::Input;
  auto* turntable = target.get();
  if (!turntable) return;
  const float dt = engine::Time::deltaTime();
  auto& table = turntable->transform();
  if (auto* cam = camObj.get())
    cam->transform().SetRotation(
        engine::Slerp(cam->transform().rotation(), table.rotation(), dt * 10.0f));

  if (Input::GetMouseButtonDown(0)) {
    // The press frame only records the start; otherwise the table would jump by the distance from
    // an old pointer position.
    prevPos = Input::mousePosition();
  } else if (Input::GetMouseButton(0)) {
    engine::Vec2 now = Input::mousePosition();
    table.Rotate({0, 1, 0}, (now.x - prevPos.x) / 5.0f);
    prevPos = now;
  } else {
    table.Rotate({0, 1, 0}, speed * dt);
  }
}

}  // namespace game
