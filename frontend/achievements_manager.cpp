/*
 * Derives what every entry shows from two profile keys, Claimed and Available, so an entry appears
 * as claimed, ready to claim or locked. A refresh rebuilds all the widgets and the badge from
 * those keys, and a claim rewrites the keys before it pays. An entry's position in the list is the
 * number in its keys, so reordering the list would attach saved progress to other achievements.
 */
#include "frontend/achievements_manager.h"

#include "frontend/main_menu.h"
#include "frontend/menu_widgets.h"
#include "platform/ui.h"
#include "profile/keys.h"

namespace game {

void AchievementsManager::OnEnable() {
  Refresh();
}

void AchievementsManager::Refresh() {
  for (size_t n = 0; n < achievements.size(); ++n) {
    const auto& a = achievements[n];
    int i = static_cast<int>(n);
    // Claimed is tested first and wins over a leftover Available value, so a paid entry is not
    // offered again.
    if (engine::PlayerPrefs::GetInt(Key("Achievement", i, "Claimed"), 0) != 0) {
      engine::SetShown(a.tick, true);
      engine::SetShown(a.claimedImage, true);
      engine::SetShown(a.claimButton, false);
      continue;
    }
    engine::SetShown(a.claimedImage, false);
    int available = engine::PlayerPrefs::GetInt(Key("Achievement", i, "Available"), 0);
    engine::SetShown(a.tick, false);
    if (available == 1) {
      engine::SetShown(a.claimButton, true);
      canNotify = true;
    } else {
      engine::SetShown(a.claimButton, false);
    }
  }
  // One claimable entry is enough to light the badge. The flag is cleared afterwards because the
  // loop only ever raises it.
  engine::SetShown(notification, canNotify);
  canNotify = false;
}

void AchievementsManager::ClaimAchievement(int i) {
  if (i < 0 || static_cast<size_t>(i) >= achievements.size()) return;
  // Only what the screen offers can be claimed, so a repeated call never pays twice.
  if (engine::PlayerPrefs::GetInt(Key("Achievement", i, "Claimed"), 0) != 0 ||
      engine::PlayerPrefs::GetInt(Key("Achievement", i, "Available"), 0) != 1)
    return;
  const auto& a = achievements[static_cast<size_t>(i)];
  engine::PlayerPrefs::SetInt(Key("Achievement", i, "Claimed"), 1);
  engine::PlayerPrefs::SetInt(Key("Achievement", i, "Available"), 0);
  engine::SetShown(a.claimButton, false);
  engine::SetShown(a.tick, true);
  engine::SetShown(a.claimedImage, true);
  int balance = AddCoins(a.reward);
  engine::SetShown(notification, false);
  if (auto* menu = engine::FindObjectOfType<MainMenu>(); menu && menu->isActiveAndEnabled())
    SetNumber(menu->coinsText, balance);
}

}  // namespace game
