#include "scenes/scenes.h"

#include "scenes/gameplay_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/splash_scene.h"

namespace game::scenes {

void RegisterAllScenes() {
  RegisterSplashScene();
  RegisterMainMenuScene();
  RegisterGamePlayScene();
}

}  // namespace game::scenes
