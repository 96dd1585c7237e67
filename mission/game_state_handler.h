#pragma once
// The mission's counters and flags, one per load of the gameplay scene.
#include "platform/engine.h"

namespace game {

struct Constants;

class GameStateHandler : public engine::Component {
 public:
  // The registered component; when none is live, the first one in the scene is registered.
  static GameStateHandler* Instance();
  static void SetInstance(GameStateHandler* value) { _instance = value; }

  void OnCreate() override;

  bool recoveryHealthPanelPopUpFlag = false;
  int healthKitsAvailable = 1;
  bool healthKitUseFlag = false;
  bool isLevelWinCalledFlag = false;
  bool isLevelFailedCalledFlag = false;
  bool isGamePaused = false;
  bool isNearToDie = false;
  const Constants* _Constants = nullptr;
  int totalEnimiesToKill = 0;
  int enemiesKilled = 0;
  bool NOSInputFlag = false;

 private:
  static inline engine::Ref<GameStateHandler> _instance;
};

}  // namespace game
