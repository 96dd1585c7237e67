#pragma once
// The menu scene's front panel: privacy consent on a first start, the coin balance, the game
// modes unlocked by progress, the menu's panels, the outside links and the daily prizes.
#include <string>

#include "frontend/achievements_manager.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class MainMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> policyPanel;
  engine::Ref<engine::GameObject> mainPanel;
  engine::Ref<engine::GameObject> modePanel;
  engine::Ref<engine::GameObject> vehicleSelectionPanel;
  engine::Ref<engine::GameObject> storePanel;
  engine::Ref<engine::GameObject> settingsPanel;
  engine::Ref<engine::Button> coinsMode;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::GameObject> freeModeBtn;
  engine::Ref<engine::GameObject> survivalModeBtn;
  engine::Ref<engine::GameObject> arcadeModeBtn;  // never locked
  engine::Ref<engine::GameObject> quitPanel;
  // The achievements screen, whose badge on the front panel is brought up to date at start.
  engine::Ref<AchievementsManager> achievementsManager;

  // Link configuration. The rate link is the prefix followed by the application's identifier.
  std::string storeLinkPrefix = "market://details?id=";
  // Loopback by default, as every address the game ships with; a release sets the developer page.
  std::string moreGamesURL = "http://127.0.0.1/store/apps/developer?id=Quarsel";

  void Play();
  void SelectMode(int i);
  void OpenBikesPanel();
  void BackFromModeSelection();
  void OpenStore();
  void OpenSettings();
  void CloseSettings();
  void RateUs();
  void MoreGame();
  void OpenPrivacyPolicy();
  void Quit();
  void QuitYes();
  void QuitNo();
  void AcceptPolicy();
  void DeclinePolicy();

  // The daily-reward calendar's claim event, with the day whose prize was claimed.
  void OnClaimPrizeDailyRewards(int day);

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnUpdate() override;

 private:
  int claimToken_ = 0;
};

}  // namespace game
