#pragma once
// A fresh, quiet world for one fuzz input: memory preferences, a device with a data directory of
// its own, no log output.
#include <memory>

#include "platform/engine.h"
#include "support/device_double.h"

namespace fuzz {

struct QuietWorld {
  engine::World* world = &engine::World::Fresh();
  std::shared_ptr<testsupport::DeviceDouble> device = testsupport::DeviceDouble::Install(*world);

  QuietWorld() {
    world->SetPrefs(std::make_shared<engine::MemoryPrefsStore>());
    engine::Random::InitState(1);
    engine::Debug::SetSink([](const engine::LogEntry&) {});
  }
  ~QuietWorld() {
    engine::World::Fresh();
    engine::Debug::ResetSink();
  }
  QuietWorld(const QuietWorld&) = delete;
  QuietWorld& operator=(const QuietWorld&) = delete;
};

}  // namespace fuzz
