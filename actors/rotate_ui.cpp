/*
 * Turns by a fixed step per frame, so the visible rate follows the frame rate.
 */
#include "actors/rotate_ui.h"

namespace game {

void RotateUI::OnUpdate() {
  transform().Rotate({0, 0, 1}, speed * engine::Time::timeScale());
}

}  // namespace game
