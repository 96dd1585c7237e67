/*
 * Turns the number of unlocked levels into usable buttons and starts the level that is picked.
 * Showing the screen runs a refresh, which the menu's day 7 prize also calls; it sets the buttons,
 * starts the scaling coroutine and may make two achievements available.
 */
#include "frontend/level_selection.h"

#include <string>

#include "frontend/menu_widgets.h"
#include "platform/loading_screen.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"

namespace game {

using engine::PlayerPrefs;

void LevelSelection::OnEnable() {
  CheckUnlockLevels();
}

void LevelSelection::CheckUnlockLevels() {
  int n = PlayerPrefsHandler::UnlockedLevel();
  engine::Debug::LogError(std::to_string(n));
  // The count is compared with a zero-based index: with n = 3, buttons 0, 1 and 2 are usable and
  // button 3 onward is locked.
  for (size_t i = 0; i < levelButtons.size(); ++i)
    SetUsable(levelButtons[i].get(), static_cast<int>(i) < n);
  StartCoroutine(AnimateButtons());  // one already running goes on beside it
  if (n >= 4) {
    // The Claimed check keeps a later refresh from offering a paid achievement again. At n = 14
    // both achievements qualify.
    if (PlayerPrefs::GetInt("Achievement4Claimed", 0) == 0)
      PlayerPrefs::SetInt("Achievement4Available", 1);
    if (n >= 14 && PlayerPrefs::GetInt("Achievement6Claimed", 0) == 0)
      PlayerPrefs::SetInt("Achievement6Available", 1);
  }
}

void LevelSelection::ScaleButtons(float s) {
  for (auto& b : levelButtons)
    if (auto* button = b.get()) button->transform().localScale = engine::Vec3(s);
}

// Grow from 0 past full size, shrink back, settle: the buttons are left at 0.9. The running value
// is counted in tenths so the scales applied are exactly those steps.
engine::Routine LevelSelection::AnimateButtons() {
  // The three loops apply 0.0 to 1.1, then 1.2 down to 0.9, then 0.8 and 0.9. Each loop moves the
  // counter once more after its last step, so the next one starts a tenth further on.
  int tenths = 0;
  for (int step = 0; step < 12; ++step, ++tenths) {
    co_await engine::WaitForSeconds(wait);
    ScaleButtons(static_cast<float>(tenths) / 10.0f);
  }
  for (int step = 0; step < 4; ++step, --tenths) {
    co_await engine::WaitForSeconds(wait);
    ScaleButtons(static_cast<float>(tenths) / 10.0f);
  }
  for (int step = 0; step < 2; ++step, ++tenths) {
    co_await engine::WaitForSeconds(wait);
    ScaleButtons(static_cast<float>(tenths) / 10.0f);
  }
}

void LevelSelection::SelectLevel(int i) {
  engine::SetShown(loadingPanel, true);
  // Stored before the load is requested, so the choice is already in the profile when the gameplay
  // scene starts.
  PlayerPrefsHandler::SetSelectedLevel(i);
  engine::LoadingScreen::LoadScene(Constants::gamePlayName);
  PlayButtonClick();
}

void LevelSelection::Back() {
  engine::SetShown(vehicleSelectionPanel, true);
  engine::SetShown(&gameObject(), false);
  PlayButtonClick();
}

}  // namespace game
