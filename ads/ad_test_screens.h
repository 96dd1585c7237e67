#pragma once
// Two small screen controllers for walking through the places where ads appear without playing:
// the menu side switches between a main-menu and a selection panel, the gameplay side opens a
// pause, a game-over and a success panel. A panel carrying an Adscaller_Varnok runs its placement
// each time a button shows it.
#include "platform/engine.h"

namespace game {

class AdsTest_Varnok : public engine::Component {
 public:
  // Scene settings.
  engine::Ref<engine::GameObject> MainMenuPannel;
  engine::Ref<engine::GameObject> selectionPannel;

  void BtnMainMenu();
  void BtnSelection();
  void BtnGamePlay();
};

class GamePlayTest_Varnok : public engine::Component {
 public:
  static constexpr int kMenuBuildIndex = 1;

  // Scene settings.
  engine::Ref<engine::GameObject> pasuePannel;
  engine::Ref<engine::GameObject> gameOverPannel;
  engine::Ref<engine::GameObject> gameSuccessPannel;
  engine::Ref<engine::GameObject> gameOn;

  void btnPause();
  void btnGameOver();
  void btnGameSuccess();
  void btnBack();
  void btnBackMainMenu();

 private:
  void HideOverlays();
};

}  // namespace game
