#pragma once
// The headless player: plays the game through its own controls only - it presses interface
// buttons, holds the input buttons "Fire1" and "Fire2" and steers with the driving keys - and
// keeps an account of what happened. It never calls game code to make something happen; it
// reads the screen (which panels are up, what the labels say), where the cars are, and the
// profile, to decide what to do next.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/routine.h"
#include "platform/scene_object.h"

namespace engine {
class Button;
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
  // Called by the host once a frame, after the frame: scenes and ads seen.
  void Observe();

 private:
  enum class Outcome { Won, Lost, Unfinished };

  engine::Routine Play();
  engine::Routine Menu();
  engine::Routine Arcade();
  engine::Routine BuyAndSurvive();
  engine::Routine StoreAchievementsAndMore();
  engine::Routine Leave();

  // Sub-steps. Each fails the run with what it waited for when the time runs out.
  engine::Routine WaitFor(std::function<bool()> condition, double seconds, std::string what);
  engine::Routine Press(std::string button, double seconds = 10);
  engine::Routine Frames(int n);
  engine::Routine EnterMission(std::string what);
  // Drives toward the nearest enemy car, firing when fire is set, until the mission ends.
  engine::Routine Fight(bool fire, double seconds, Outcome* outcome);

  engine::Button* FindButton(std::string_view name) const;
  bool Shown(std::string_view name) const;
  // The same for an object on the screens, looked for among what the UI draws.
  bool OnScreen(std::string_view name) const;
  // The object of that name, shown, kept from the last time it was looked for while it stays so.
  engine::GameObject* Kept(engine::Ref<engine::GameObject>& kept, const std::string& name) const;
  std::string LabelText(std::string_view name) const;
  void Steer(float throttle, float steer);
  void SetKey(engine::KeyCode key, bool down);
  void ReleaseControls();

  void Note(std::string line);
  void Fail(std::string why);

  uint32_t seed_;
  std::shared_ptr<engine::ScriptedInput> input_;
  engine::RoutineHandle routine_;
  bool done_ = false;
  std::string failure_;
  std::vector<std::string> account_;
  std::string lastScene_;
  std::set<engine::KeyCode> held_;
  bool fireHeld_ = false;
  std::set<std::string> adsOnScreen_;
  std::map<std::string, int> adsShown_;
  int won_ = 0, lost_ = 0;
  std::string kills_;  // the HUD's kill count, as last seen during a fight
};

}  // namespace host
