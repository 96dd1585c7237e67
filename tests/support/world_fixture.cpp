/*
 * Gives each test a new world with its own services and log, and steps that world frame by frame.
 */
#include "support/world_fixture.h"

#include <cmath>

namespace testsupport {

void WorldTest::SetUp() {
  world = &engine::World::Fresh();
  prefs = std::make_shared<engine::MemoryPrefsStore>();
  world->SetPrefs(prefs);
  device = DeviceDouble::Install(*world);
  engine::Random::InitState(1234);
  engine::Debug::SetSink([this](const engine::LogEntry& e) { log.push_back(e); });
}

void WorldTest::TearDown() {
  // Replaced while the sink is still set, so lines logged here reach log; the sink captures this
  // fixture and must be gone before it is.
  engine::World::Fresh();
  engine::Debug::ResetSink();
}

void WorldTest::RunFrames(int n, float step) {
  for (int i = 0; i < n; ++i) world->Frame(step);
}

void WorldTest::RunSeconds(double realSeconds, float step) {
  // The small subtraction absorbs rounding: 0.1 s at 0.02f divides to about 5.0000001 and gives 5
  // frames, not 6.
  int frames = static_cast<int>(std::ceil(realSeconds / step - 1e-6));
  RunFrames(frames, step);
}

void WorldTest::RunGameSeconds(double gameSeconds, float step) {
  double end = world->time() + gameSeconds - 1e-9;
  for (int i = 0; i < 10'000'000 && world->time() < end; ++i) {
    world->Frame(step);
    // Tested after the frame, so a paused world still gets one.
    if (world->timeScale() == 0) break;
  }
}

bool WorldTest::Logged(std::string_view text) const {
  return CountLogged(text) > 0;
}

bool WorldTest::LoggedError(std::string_view text) const {
  for (auto& e : log)
    if (e.level == engine::LogLevel::Error && e.text == text) return true;
  return false;
}

int WorldTest::CountLogged(std::string_view text) const {
  int n = 0;
  for (auto& e : log)
    if (e.text == text) ++n;
  return n;
}

std::vector<std::string> WorldTest::LogLines() const {
  std::vector<std::string> out;
  for (auto& e : log) out.push_back(e.text);
  return out;
}

}  // namespace testsupport
