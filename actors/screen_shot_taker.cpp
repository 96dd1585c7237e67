/*
 * The key and the scene binding both end in Capture, which finds a free number, saves the shot and
 * stores the number after it for the next run.
 */
#include "actors/screen_shot_taker.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/device.h"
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
  // A lost or stale counter must not cost an older shot: take the next number no file holds.
  const std::filesystem::path dir = engine::Device::persistentDataPath();
  // With an error code the file check does not throw; a failed check reads as no file and ends the
  // search.
  std::error_code ec;
  // With the counter at 7 and files 7 and 8 present, this stops at 9 and 10 is stored.
  for (int tries = 0; tries < kMaxSkips && ssNo < std::numeric_limits<int>::max() &&
                      std::filesystem::exists(dir / (std::to_string(ssNo) + ".png"), ec);
       ++tries) {
    ++ssNo;
  }
  engine::ScreenCapture::CaptureScreenshot(std::to_string(ssNo) + ".png", kSuperSize);
  // Incrementing the largest int would overflow, so the counter stays there.
  if (ssNo < std::numeric_limits<int>::max()) ++ssNo;
  engine::PlayerPrefs::SetInt(kCounterKey, ssNo);
}

}  // namespace game
