#pragma once
// The timed mission (build position 3): a checkpoint course against the clock, run by
// GameManager with its own HUD, pause, complete and failed panels and the mission-end ad; and the
// scene "home" (build position 4) that its home buttons leave to, which moves on to the menu.
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"

namespace game::scenes {

inline constexpr int kTimedMissionPosition = 3;
inline const std::string kTimedMissionName = "TimedMission";
inline constexpr int kHomePosition = 4;
inline const std::string kHomeName = "home";

// One gate of the course. Only the gate to pass next is shown; the player's car driving through
// it shows the following gate, and passing the last one completes the mission.
class CourseGate : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

void RegisterTimedMissionScene();
void RegisterHomeScene();

}  // namespace game::scenes
