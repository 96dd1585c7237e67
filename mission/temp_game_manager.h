#pragma once
// Controller of the vehicle test bed: the tester picks the active player car and ticks which enemy
// cars take part; both choices live in the preferences store, so they survive restarts.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class TempGameManager : public engine::Component {
 public:
  // The selectable player cars; exactly one is active.
  std::vector<engine::Ref<engine::GameObject>> cars;
  // Toggle i decides whether enemy car i takes part.
  std::vector<engine::Ref<engine::Toggle>> enemyCars;
  // Enemy car i is active while toggle i is on.
  std::vector<engine::Ref<engine::GameObject>> enemiesCarObjects;

  // Restores the stored car and toggles.
  void OnStart() override;

  // Car buttons, each passing its index. An index outside the cars leaves every car inactive.
  void SelectCar(int no);
  // The toggles when changed: stores every toggle and applies them. `no` is not used.
  void SetEnemiesCarToEnable(int no);
  // Writes 1 for true, 0 for false.
  static void SetBool(std::string_view key, bool value);
  // True exactly when the integer under key is 1; anything else reads as off.
  static bool GetBool(std::string_view key);
  // Loads the current scene again.
  void Restart();

 private:
  void ShowCar(int no);
  void ApplyToggles();
};

}  // namespace game
