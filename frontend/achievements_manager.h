#pragma once
// The achievements screen. Each achievement is locked until a rule elsewhere writes its
// "Achievement<N>Available" key; the screen then offers it once for its coin reward.
#include <vector>

#include "platform/engine.h"

namespace game {

// One achievement's widgets and reward, filled in the scene.
struct Achievements {
  engine::Ref<engine::GameObject> claimButton;  // shown while available and not yet claimed
  engine::Ref<engine::GameObject> claimedImage;
  engine::Ref<engine::GameObject> tick;
  int reward = 0;
};

class AchievementsManager : public engine::Component {
 public:
  std::vector<Achievements> achievements;  // indexed by the achievement number
  engine::Ref<engine::GameObject> notification;

  // Bound to achievement i's claim button.
  void ClaimAchievement(int i);

  void OnEnable() override;
  // Brings every entry and the badge up to date with the profile; the screen does it each time it
  // is shown, and the menu when it starts.
  void Refresh();

 private:
  bool canNotify = false;
};

}  // namespace game
