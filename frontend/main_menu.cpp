/*
 * Sets up the front menu from the profile at start, then mostly swaps panels as buttons are
 * pressed. The coin label is rewritten every frame, so a balance changed by another screen shows
 * up without a call to this one. While enabled, the menu also listens for claimed daily prizes;
 * the handler writes them to the profile and, for some, updates screens that hold their own copy.
 */
#include "frontend/main_menu.h"

#include <algorithm>

#include "frontend/level_selection.h"
#include "frontend/menu_widgets.h"
#include "frontend/vehicle_selection.h"
#include "platform/audio.h"
#include "platform/daily_rewards.h"
#include "platform/device.h"
#include "profile/game_data.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"

namespace game {

using engine::PlayerPrefs;
using engine::SetShown;

// One handler per live menu, and only while it is active.
void MainMenu::OnEnable() {
  // The callback holds a Ref instead of a bare this and looks the menu up at each event, so it
  // does nothing once the menu is gone.
  engine::Ref<MainMenu> self(this);
  claimToken_ = engine::DailyRewards::ClaimPrizeEvent().Subscribe([self](int day) {
    if (auto* menu = self.get()) menu->OnClaimPrizeDailyRewards(day);
  });
}

void MainMenu::OnDisable() {
  // Without this, a disabled menu would still answer claims, and enabling it again would add a
  // second handler that pays the same prize twice.
  engine::DailyRewards::ClaimPrizeEvent().Unsubscribe(claimToken_);
  claimToken_ = 0;
}

void MainMenu::OnStart() {
  // With 3 to 5 unlocked levels only survival of these two modes is open; from 6 both are.
  SetUsable(survivalModeBtn.get(), PlayerPrefsHandler::UnlockedLevel() >= 3);
  SetUsable(freeModeBtn.get(), PlayerPrefsHandler::UnlockedLevel() >= 6);
  engine::Time::SetTimeScale(1);
  // Consent is recorded by the key's presence, whatever its value. Declining quits without writing
  // it, so the panel returns at the next start.
  SetShown(policyPanel, !PlayerPrefs::HasKey("PrivacyPolicy"));
  SetUsable(coinsMode.get(), PlayerPrefs::GetInt("CoinsMode", 0) == 1);
  // The defaults must be written before the volume is set below: on a first start a missing Sound
  // key would read as 0 and mute the game.
  if (!PlayerPrefs::HasKey("Sound")) PlayerPrefs::SetInt("Sound", 1);
  if (!PlayerPrefs::HasKey("Controls")) PlayerPrefs::SetInt("Controls", 0);
  SetNumber(coinsText, PlayerPrefsHandler::Coins());
  engine::AudioListener::SetVolume(static_cast<float>(PlayerPrefs::GetInt("Sound", 0)));
  // The screen itself stays closed until opened, but its badge on this panel tells already.
  if (auto* achievements = achievementsManager.get()) achievements->Refresh();
}

void MainMenu::OnUpdate() {
  SetNumber(coinsText, PlayerPrefsHandler::Coins());
}

// ---- Buttons

void MainMenu::Play() {
  SetShown(modePanel, true);
  SetShown(mainPanel, false);
  PlayButtonClick();
}

void MainMenu::SelectMode(int i) {
  // VehicleSelection::Continue reads this mode later to decide where to go: 0 leads to the level
  // selection, other values straight into the game.
  PlayerPrefsHandler::SetSelectedMode(i);
  SetShown(vehicleSelectionPanel, true);
  SetShown(modePanel, false);
  PlayButtonClick();
}

// Opens the same panel as SelectMode but leaves the stored mode as it was.
void MainMenu::OpenBikesPanel() {
  SetShown(modePanel, false);
  SetShown(vehicleSelectionPanel, true);
  PlayButtonClick();
}

void MainMenu::BackFromModeSelection() {
  SetShown(modePanel, false);
  SetShown(mainPanel, true);
  PlayButtonClick();
}

void MainMenu::OpenStore() {
  SetShown(storePanel, true);
  PlayButtonClick();
}

void MainMenu::OpenSettings() {
  SetShown(settingsPanel, true);
  PlayButtonClick();
}

void MainMenu::CloseSettings() {
  SetShown(settingsPanel, false);
  PlayButtonClick();
}

void MainMenu::RateUs() {
  engine::Device::OpenURL(storeLinkPrefix + engine::Device::identifier());
  PlayButtonClick();
}

void MainMenu::MoreGame() {
  engine::Device::OpenURL(moreGamesURL);
  PlayButtonClick();
}

void MainMenu::OpenPrivacyPolicy() {
  if (auto links = GameDataTolvek::Instance())
    engine::Device::OpenURL(links->privacyPolicyURL);
  else
    engine::Debug::LogError("MainMenu: no \"GameData\" links record; privacy policy not opened");
  PlayButtonClick();
}

void MainMenu::Quit() {
  SetShown(quitPanel, true);
}

void MainMenu::QuitYes() {
  engine::Device::Quit();
}

void MainMenu::QuitNo() {
  SetShown(quitPanel, false);
}

void MainMenu::AcceptPolicy() {
  SetShown(policyPanel, false);
  PlayerPrefs::SetInt("PrivacyPolicy", 1);
}

void MainMenu::DeclinePolicy() {
  engine::Device::Quit();
}

// ---- Daily prizes

void MainMenu::OnClaimPrizeDailyRewards(int day) {
  switch (day) {
    case 1:
      SetNumber(coinsText, AddCoins(1000));
      break;
    case 2:
      PlayerPrefs::SetInt("Vehicle6", 1);
      break;
    case 3:
      SetNumber(coinsText, AddCoins(5000));
      break;
    case 4:
      PlayerPrefs::SetInt("CoinsMode", 1);
      SetUsable(coinsMode.get(), true);
      break;
    case 5:
      SetNumber(coinsText, AddCoins(20000));
      break;
    case 6:
      // Writes Vehicle0 to Vehicle9 however many vehicles the screen lists. The screen's flags are
      // a copy loaded when it is shown, so they are filled here as well.
      for (int i = 0; i <= 9; ++i) PlayerPrefs::SetInt(Key("Vehicle", i), 1);
      if (auto* screen = engine::FindObjectOfType<VehicleSelection>())
        std::fill(screen->vehiclesUnlocked.begin(), screen->vehiclesUnlocked.end(), true);
      break;
    case 7:
      SetNumber(coinsText, AddCoins(50000));
      // Must precede the refresh, which reads the count back from the profile; a count of 24 makes
      // buttons 0 to 23 usable.
      PlayerPrefsHandler::SetUnlockedLevel(24);
      if (auto* screen = engine::FindObjectOfType<LevelSelection>()) screen->CheckUnlockLevels();
      break;
    default:
      break;
  }
}

}  // namespace game
