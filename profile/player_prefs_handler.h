#pragma once
// The five profile values the mission flow depends on. No caching: every getter reads the store,
// so a value written through its literal key elsewhere is seen at the next read.
#include <cstdint>
#include <string>

namespace game {

class PlayerPrefsHandler {
 public:
  static int32_t Coins();
  static void SetCoins(int32_t value);
  static int32_t PlayerSelected();
  static void SetPlayerSelected(int32_t value);
  static int32_t UnlockedLevel();
  static void SetUnlockedLevel(int32_t value);
  static int32_t SelectedLevel();
  static void SetSelectedLevel(int32_t value);
  static int32_t SelectedMode();
  static void SetSelectedMode(int32_t value);

  // Coins = Coins + value; negative results are stored as they are.
  static void IncreaseCoins(int32_t value);

 private:
  static inline const std::string PP_coins = "Coins";
  static inline const std::string PP_playerSelected = "playerSelected";
  static inline const std::string PP_unlockLevel = "UnlockedLevel";
  static inline const std::string PP_selectedLevel = "SelectedLevel";
  static inline const std::string PP_selectedMode = "SelectedMode";
};

}  // namespace game
