#pragma once
// Literals several scenes share: object tags and scene names.
#include <string>

#include "platform/kit_targets.h"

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

// The kits aim at the shared tags from the start of the process, before any scene sets its own:
// weapons at the enemies, AI drivers at the player. Defined after the tags, so they are set first.
inline const bool kitTargetsNamed = [] {
  auto& kit = engine::KitTargets::Defaults();
  kit.weapons = {Constants::enemyTag};
  kit.drivers = Constants::playerTag;
  return true;
}();

}  // namespace game
