/*
 * Reads and writes the mission flow's integers straight through to PlayerPrefs, one key per value,
 * with a default for a key that isn't stored yet. Nothing is held in between, so adding coins is a
 * read followed by a write.
 */
#include "profile/player_prefs_handler.h"

#include "platform/prefs.h"

namespace game {

using engine::PlayerPrefs;

int32_t PlayerPrefsHandler::Coins() {
  return PlayerPrefs::GetInt(PP_coins, 0);
}
void PlayerPrefsHandler::SetCoins(int32_t value) {
  PlayerPrefs::SetInt(PP_coins, value);
}

int32_t PlayerPrefsHandler::PlayerSelected() {
  return PlayerPrefs::GetInt(PP_playerSelected, 0);
}
void PlayerPrefsHandler::SetPlayerSelected(int32_t value) {
  PlayerPrefs::SetInt(PP_playerSelected, value);
}

// The default is 1 where the other getters fall back to 0, so a store without this key reports
// level 1 as unlocked.
int32_t PlayerPrefsHandler::UnlockedLevel() {
  return PlayerPrefs::GetInt(PP_unlockLevel, 1);
}
void PlayerPrefsHandler::SetUnlockedLevel(int32_t value) {
  PlayerPrefs::SetInt(PP_unlockLevel, value);
}

int32_t PlayerPrefsHandler::SelectedLevel() {
  return PlayerPrefs::GetInt(PP_selectedLevel, 0);
}
void PlayerPrefsHandler::SetSelectedLevel(int32_t value) {
  PlayerPrefs::SetInt(PP_selectedLevel, value);
}

int32_t PlayerPrefsHandler::SelectedMode() {
  return PlayerPrefs::GetInt(PP_selectedMode, 0);
}
void PlayerPrefsHandler::SetSelectedMode(int32_t value) {
  PlayerPrefs::SetInt(PP_selectedMode, value);
}

// With 100 stored, passing -30 leaves 70.
void PlayerPrefsHandler::IncreaseCoins(int32_t value) {
  // Wraps like the store's 32-bit integers instead of overflowing into undefined behaviour.
  SetCoins(static_cast<int32_t>(static_cast<uint32_t>(Coins()) + static_cast<uint32_t>(value)));
}

}  // namespace game
