#pragma once
// The NOS blur: while the NOS button is held the clear area of the camera blur closes by 5 per
// camera update down to 9; released, it opens by 5 per update and the filter turns off at 64.
namespace engine {
class CameraBlur;
}

namespace game {

constexpr float kNosBlurStep = 5.0f;
constexpr float kNosBlurMin = 9.0f;
constexpr float kNosBlurMax = 64.0f;

void NOSBlurStep(bool nosHeld, engine::CameraBlur& blur);
// Reads the game state's NOS flag and drives the registry's blur filter; the vehicle camera
// calls this on every update of its third-person view.
void NOSBlurStep();

}  // namespace game
