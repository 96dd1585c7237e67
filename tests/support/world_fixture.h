#pragma once
// A fresh world per test: in-memory preferences, fixed random seed, captured log, frame helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "support/device_double.h"

namespace testsupport {

class WorldTest : public ::testing::Test {
 protected:
  static constexpr float kStep = 1.0f / 60.0f;

  void SetUp() override;
  void TearDown() override;

  // Runs n frames of kStep real seconds.
  void RunFrames(int n, float step = kStep);
  // Runs frames covering this much real time at the given step.
  void RunSeconds(double realSeconds, float step = kStep);
  // Runs frames until game time has advanced by this much (bounded, so a time scale of 0 ends).
  void RunGameSeconds(double gameSeconds, float step = kStep);

  bool Logged(std::string_view text) const;
  bool LoggedError(std::string_view text) const;
  int CountLogged(std::string_view text) const;
  std::vector<std::string> LogLines() const;

  engine::World* world = nullptr;
  std::shared_ptr<engine::MemoryPrefsStore> prefs;
  // Installed for every test, so no test can launch a real opener or write to the home folder.
  std::shared_ptr<DeviceDouble> device;
  std::vector<engine::LogEntry> log;
};

}  // namespace testsupport
