/*
 * Checks that a scene change through the loading screen shows the screen at once, spreads the load
 * over frames and removes the screen afterwards. Each test starts in MainMenu, requests a scene
 * and then runs frames, since the change completes only as the world advances.
 */
#include "platform/loading_screen.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::LoadingScreen;

class LoadingScreenTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Each scene creates an object with its own name, so finding that object proves the scene's
    // function ran.
    world->RegisterScene("MainMenu", 1, [] { GameObject::Create("menu"); });
    world->RegisterScene("GamePlay", 2, [] { GameObject::Create("level"); });
    world->LoadSceneNow("MainMenu");
  }
};

TEST_F(LoadingScreenTest, ShowsAtOnceLoadsInTheBackgroundAndGoesAway) {
  world->SetTimeScale(0);  // the failed sequence leaves the game frozen; loading still works
  LoadingScreen::LoadScene("GamePlay");
  ASSERT_TRUE(LoadingScreen::IsLoading());
  EXPECT_NE(GameObject::Find("LoadingScreen"), nullptr);
  int frames = 0;
  // The cap of 20 frames turns a load that never finishes into a failed check instead of an
  // endless loop.
  while (world->ActiveScene().name != "GamePlay" && frames < 20) {
    RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(world->ActiveScene().name, "GamePlay");
  EXPECT_GT(frames, 1);  // not a direct load
  EXPECT_NE(GameObject::Find("level"), nullptr);
  // The screen may outlast the scene switch; one more frame must be enough to remove it.
  RunFrames(1);
  EXPECT_FALSE(LoadingScreen::IsLoading());
  EXPECT_EQ(GameObject::Find("LoadingScreen"), nullptr);
  EXPECT_EQ(LoadingScreen::Requests(), (std::vector<std::string>{"GamePlay"}));
}

TEST_F(LoadingScreenTest, ASecondRequestRetargetsTheSameScreen) {
  LoadingScreen::LoadScene("GamePlay");
  RunFrames(1);
  LoadingScreen::LoadScene("MainMenu");
  EXPECT_EQ(LoadingScreen::Current()->target(), "MainMenu");
  RunFrames(10);
  EXPECT_EQ(world->ActiveScene().name, "MainMenu");
  // The set-up's load of MainMenu is the first and the retargeted one the second; running GamePlay
  // as well would make three.
  EXPECT_EQ(world->sceneLoads(), 2);  // the first load was replaced, not run
  EXPECT_FALSE(LoadingScreen::IsLoading());
}

TEST_F(LoadingScreenTest, AnUnknownSceneLeavesTheCurrentOneAndHidesTheScreen) {
  LoadingScreen::LoadScene("Nowhere");
  RunFrames(2);
  EXPECT_EQ(world->ActiveScene().name, "MainMenu");
  EXPECT_FALSE(LoadingScreen::IsLoading());
  EXPECT_TRUE(LoggedError("Scene 'Nowhere' couldn't be loaded: no such scene"));
}

}  // namespace
