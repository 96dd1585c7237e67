#pragma once
// On each level and mode template: places the chosen vehicle, sets the kill target, and answers
// whether the mission is won or failed.
#include "platform/engine.h"

namespace game {

class LevelController : public engine::Component {
 public:
  enum class LevelType : int32_t { ArcadeMode = 0, SurvivalMode = 1, FreeMode = 2, CashMode = 3 };

  struct Placement {
    engine::Vec3 position{0.0f};
    engine::Quat rotation = engine::kIdentity;
  };

  LevelType levelType = LevelType::ArcadeMode;
  Placement playerPosition;
  int tagetkill = 0;

  // Placement runs as soon as the level copy is enabled.
  void OnEnable() override;

  bool CheckLevelWinCondition() const;
  bool CheckLevelFailCondition() const;

  // Hit points every non-arcade level adds to the player's vehicle.
  static constexpr int kExtraHitPoints = 1000;
};

}  // namespace game
