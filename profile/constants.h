#pragma once
// Literals several scenes share: object tags and scene names.
#include <string>

namespace game {

struct Constants {
  static inline const std::string playerTag = "Player";
  static inline const std::string enemyTag = "Enemy";
  static inline const std::string companionTag = "Companion";
  static inline const std::string gamePlayName = "GamePlay";
  static inline const std::string mainMenuName = "MainMenu";
  static inline int watchVideo = 1;
  static inline int currentLevel = 0;
  static inline int rewardCount = 0;
};

}  // namespace game
