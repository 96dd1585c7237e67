#include "host/autoplay.h"

#include <utility>

#include "platform/engine.h"
#include "platform/input.h"

namespace host {

Autoplayer::Autoplayer(uint32_t seed) : seed_(seed) {}

Autoplayer::~Autoplayer() {
  routine_.Stop();
}

void Autoplayer::Start(engine::World& world) {
  input_ = engine::ScriptedInput::Install(world);
  routine_ = world.StartRoutine(Play());
}

void Autoplayer::Note(std::string line) {
  account_.push_back(std::move(line));
}

void Autoplayer::Fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  done_ = true;
}

void Autoplayer::Observe() {
  const auto& scene = engine::World::Get().ActiveScene().name;
  if (scene != lastScene_) {
    lastScene_ = scene;
    Note("scene " + scene);
  }
}

engine::Routine Autoplayer::Play() {
  // Splash, then the menu.
  double deadline = engine::Time::timeAsDouble() + 30;
  while (engine::World::Get().ActiveScene().name != "MainMenu") {
    if (engine::Time::timeAsDouble() > deadline) {
      Fail("the menu never came up after the splash");
      co_return;
    }
    co_await engine::NextFrame();
  }
  done_ = true;
}

}  // namespace host
