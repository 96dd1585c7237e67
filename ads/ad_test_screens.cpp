/*
 * Button handlers that switch panels in pairs or load a scene; opening a gameplay overlay hides
 * gameOn, and btnBack closes the three overlays before gameOn returns, so nothing has to remember
 * which one was open.
 */
#include "ads/ad_test_screens.h"

#include "platform/ui.h"
#include "profile/constants.h"

namespace game {

using engine::SetShown;

void AdsTest_Varnok::BtnMainMenu() {
  SetShown(MainMenuPannel, true);
  SetShown(selectionPannel, false);
}

void AdsTest_Varnok::BtnSelection() {
  SetShown(MainMenuPannel, false);
  SetShown(selectionPannel, true);
}

void AdsTest_Varnok::BtnGamePlay() {
  engine::SceneManager::LoadScene(Constants::gamePlayName);
}

void GamePlayTest_Varnok::btnPause() {
  SetShown(pasuePannel, true);
  SetShown(gameOn, false);
}

void GamePlayTest_Varnok::btnGameOver() {
  SetShown(gameOverPannel, true);
  SetShown(gameOn, false);
}

void GamePlayTest_Varnok::btnGameSuccess() {
  SetShown(gameSuccessPannel, true);
  SetShown(gameOn, false);
}

void GamePlayTest_Varnok::HideOverlays() {
  SetShown(gameOverPannel, false);
  SetShown(gameSuccessPannel, false);
  SetShown(pasuePannel, false);
}

void GamePlayTest_Varnok::btnBack() {
  HideOverlays();
  SetShown(gameOn, true);
}

// gameOn stays hidden here, unlike in btnBack, because control passes to the menu scene.
void GamePlayTest_Varnok::btnBackMainMenu() {
  HideOverlays();
  engine::SceneManager::LoadScene(kMenuBuildIndex);
}

}  // namespace game
