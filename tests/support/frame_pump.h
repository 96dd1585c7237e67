#pragma once
// Runs frames until something done off the frame thread (a loopback transfer) is seen, with a
// wall-clock bound so a broken test fails instead of hanging.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/world.h"

namespace testsupport {

// Frames of `step` game seconds, a millisecond of real sleep apart. True when done() held.
inline bool RunFramesUntil(engine::World& world, const std::function<bool()>& done,
                           double wallSeconds = 5.0, float step = 1.0f / 60.0f) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.Frame(step);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
