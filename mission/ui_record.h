/*
 * Groups the gameplay HUD's scene objects in one plain aggregate with no logic of its own, so code
 * holding a UI reaches every panel, text and effect container through it.
 */
#pragma once
// References to the gameplay HUD's panels, texts and effects, filled in by the scene.
#include <vector>

#include "platform/engine.h"

namespace engine {
// Forward declarations are enough because the struct only names these types as arguments of
// engine::Ref. Code that calls into a Text or Slider must include the full definition itself.
class Text;
class Slider;
}  // namespace engine

namespace game {

struct UI {
  engine::Ref<engine::GameObject> gamePlayHud;
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> gameOverPanel;
  engine::Ref<engine::GameObject> gameWinPanel;
  engine::Ref<engine::GameObject> recoverHealthPannel;
  engine::Ref<engine::GameObject> playerControlsPanel;
  engine::Ref<engine::Text> totalKillText;
  engine::Ref<engine::Text> targetKillText;
  engine::Ref<engine::GameObject> killPopUp;
  engine::Ref<engine::Text> killPopUpText;
  engine::Ref<engine::Text> rewardKillTextLW;
  engine::Ref<engine::Text> totalRewardGainTextLW;
  engine::Ref<engine::Text> totalKillTextLW;
  engine::Ref<engine::Slider> healthSlider;
  engine::Ref<engine::GameObject> watchVideoToGetReward;
  engine::Ref<engine::Text> coinsText;
  engine::Ref<engine::GameObject> indicationCanvas;
  engine::Ref<engine::GameObject> InternetConnectivityErrorPanel;
  // Starts empty and takes its length from the scene, so code that indexes it must check the size
  // first.
  std::vector<engine::Ref<engine::GameObject>> damageValueParticles;
  engine::Ref<engine::GameObject> levelWinEffectsContainer;
  engine::Ref<engine::GameObject> survivedTextGameObject;
  engine::Ref<engine::GameObject> congratulationsTextGameObject;
  engine::Ref<engine::GameObject> levelFailEffectsContainer;
  engine::Ref<engine::GameObject> filedToSurvivedTextGameObject;
  engine::Ref<engine::GameObject> tryAgainTextGameObject;
};

}  // namespace game
