/*
 * Moves the camera blur's clear area one step per call, so its speed follows the caller's update
 * rate; the overload without parameters takes its input from the scene and does nothing if a piece
 * is absent.
 */
#include "mission/nos_blur.h"

#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "platform/camera_fx.h"

namespace game {

void NOSBlurStep(bool nosHeld, engine::CameraBlur& blur) {
  if (nosHeld) {
    blur.SetEnabled(true);
    // Closing from 64 to 9 takes 11 calls.
    blur.focusSize -= kNosBlurStep;
    if (blur.focusSize <= kNosBlurMin) blur.focusSize = kNosBlurMin;
  } else {
    blur.focusSize += kNosBlurStep;
    if (blur.focusSize >= kNosBlurMax) {
      blur.focusSize = kNosBlurMax;
      blur.SetEnabled(false);
    }
  }
}

void NOSBlurStep() {
  auto* registry = GameObjectsContainer::Instance();
  auto* state = GameStateHandler::Instance();
  if (registry == nullptr || state == nullptr || !registry->cameraBlur) return;
  NOSBlurStep(state->NOSInputFlag, *registry->cameraBlur);
}

}  // namespace game
