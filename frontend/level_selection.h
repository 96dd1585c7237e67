#pragma once
// The level selection screen of the arcade mode: one button per level, usable as far as the
// levels are unlocked, with a short pop-in animation at every refresh.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class LevelSelection : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Button>> levelButtons;  // button i starts level index i
  engine::Ref<engine::GameObject> vehicleSelectionPanel;
  engine::Ref<engine::GameObject> loadingPanel;
  double wait = 0.01;  // seconds between the animation's steps

  // Refreshes the buttons and the progress achievements; replays the animation.
  void CheckUnlockLevels();
  void SelectLevel(int i);
  void Back();

  void OnEnable() override;

 private:
  engine::Routine AnimateButtons();
  void ScaleButtons(float s);
};

}  // namespace game
