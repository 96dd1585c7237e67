/*
 * Waits out one delay from the start, then asks the loading screen for the main menu scene.
 */
#include "frontend/scene_switch_varnok.h"

#include "platform/loading_screen.h"
#include "profile/constants.h"

namespace game {

void SceneSwitch_Varnok::OnStart() {
  Invoke([this] { Switch(); }, time);
}

void SceneSwitch_Varnok::Switch() {
  engine::LoadingScreen::LoadScene(Constants::mainMenuName);
}

}  // namespace game
