#pragma once
// A developer's screenshot key: A saves the screen at twice its size as <n>.png in the data
// directory, numbering on from the stored counter "ssNo" across runs and skipping numbers whose
// file exists, so no shot is ever replaced.
#include <string>

#include "platform/engine.h"

namespace game {

class ScreenShotTaker : public engine::Component {
 public:
  static inline const std::string kCounterKey = "ssNo";
  static constexpr int kSuperSize = 2;
  // How many taken numbers one capture looks past before it gives up on the slot.
  static constexpr int kMaxSkips = 100000;

  void OnStart() override;
  void OnUpdate() override;
  // Bound from the scene: re-reads the counter first, so it follows other writers.
  void TakeScreenShot();

 private:
  void Capture();
  int ssNo = 0;
};

}  // namespace game
