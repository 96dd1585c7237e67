#pragma once
// The headless player: plays the game through its own controls only - it presses interface
// buttons, holds the input buttons "Fire1" and "Fire2" and steers - and keeps an account of what
// happened. It never calls game code to make something happen; it reads the screen (which
// panels are up, what the labels say) and the profile to decide what to do next.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/routine.h"

namespace engine {
class ScriptedInput;
class World;
}  // namespace engine

namespace host {

class Autoplayer {
 public:
  explicit Autoplayer(uint32_t seed);
  ~Autoplayer();

  // Installs the scripted input and starts the play-through on the world.
  void Start(engine::World& world);
  bool done() const { return done_; }
  bool ok() const { return done_ && failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // One line per thing worth telling, in order.
  const std::vector<std::string>& account() const { return account_; }
  // Called by the host once a frame, after the frame.
  void Observe();

 private:
  engine::Routine Play();
  void Note(std::string line);
  void Fail(std::string why);

  uint32_t seed_;
  std::shared_ptr<engine::ScriptedInput> input_;
  engine::RoutineHandle routine_;
  bool done_ = false;
  std::string failure_;
  std::vector<std::string> account_;
  std::string lastScene_;
};

}  // namespace host
