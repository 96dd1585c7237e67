#include "actors/screen_shot_taker.h"

#include "platform/input.h"
#include "platform/screen_capture.h"

namespace game {

void ScreenShotTaker::OnStart() {
  ssNo = engine::PlayerPrefs::GetInt(kCounterKey, 0);
}

void ScreenShotTaker::OnUpdate() {
  if (engine::Input::GetKeyDown(engine::KeyCode::A)) Capture();
}

void ScreenShotTaker::TakeScreenShot() {
  ssNo = engine::PlayerPrefs::GetInt(kCounterKey, 0);
  Capture();
}

void ScreenShotTaker::Capture() {
  engine::ScreenCapture::CaptureScreenshot(std::to_string(ssNo) + ".png", kSuperSize);
  ++ssNo;
  engine::PlayerPrefs::SetInt(kCounterKey, ssNo);
}

}  // namespace game
