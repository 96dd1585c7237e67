#include "scenes/scenes.h"

#include "profile/game_data.h"
#include "scenes/ad_test_scenes.h"
#include "scenes/gameplay_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/splash_scene.h"
#include "scenes/test_bed_scene.h"
#include "scenes/timed_mission_scene.h"

namespace game::scenes {

void RegisterAllScenes() {
  // The shipped links record, found by its name like any data asset.
  GameDataTolvek::Ship();
  RegisterSplashScene();
  RegisterMainMenuScene();
  RegisterGamePlayScene();
  RegisterTimedMissionScene();
  RegisterHomeScene();
  RegisterTestBedScene();
  RegisterAdTestScenes();
}

}  // namespace game::scenes
