/*
 * Walks through the two ad test scenes by pressing their buttons by name, then checks which panels
 * show and which ad calls reached the log. Ads are made ready before a scene loads, and the exact
 * counts catch an ad shown twice.
 */
#include "scenes/ad_test_scenes.h"

#include <gtest/gtest.h>

#include "ads/ads_ids_varnok.h"
#include "scenes_fixture.h"

namespace {

class AdTestScenesTest : public testsupport::ScenesTest {};

TEST_F(AdTestScenesTest, MenuSideShowsTheSelectionAdAndStartsTheGame) {
  game::AdsIds_Varnok::CB_Promotion = true;
  ads.chartboost->cached = {"Static"};
  world->LoadSceneNow(game::scenes::kAdsTestName);
  RunFrames(1);
  EXPECT_TRUE(Shown("MainMenuPannel"));
  // A ready ad must not show on load, so the single call counted later belongs to the selection
  // button.
  EXPECT_FALSE(ads.log->Has("Chartboost.ShowInterstitial(Static)"));

  ASSERT_TRUE(Press("BtnSelection"));
  RunFrames(1);
  EXPECT_FALSE(Shown("MainMenuPannel"));
  EXPECT_TRUE(Shown("selectionPannel"));
  EXPECT_EQ(ads.log->Count("Chartboost.ShowInterstitial(Static)"), 1);

  ASSERT_TRUE(Press("BtnGamePlay"));
  ASSERT_TRUE(RunUntilScene("GamePlay"));
}

TEST_F(AdTestScenesTest, GamePlaySideShowsThePauseAndMissionEndAdsAndGoesBackToTheMenu) {
  ads.videonet->ready = {""};
  game::AdsIds_Varnok::CB_Promotion = true;
  ads.chartboost->cached = {"GameLoopEnd"};
  world->LoadSceneNow(game::scenes::kGamePlayTestName);
  RunFrames(1);
  EXPECT_TRUE(Shown("gameOn"));

  ASSERT_TRUE(Press("btnPause"));
  RunFrames(1);
  EXPECT_TRUE(Shown("pasuePannel"));
  EXPECT_FALSE(Shown("gameOn"));
  EXPECT_EQ(ads.log->Count("VideoNet.Show()"), 1);
  EXPECT_EQ(world->timeScale(), 0.0f);  // the pause placement freezes the game

  ASSERT_TRUE(Press("btnBack"));
  // Pressed with no frame after btnBack, so returning from pause must make this button usable at
  // once.
  ASSERT_TRUE(Press("btnGameOver"));
  RunFrames(1);
  EXPECT_TRUE(Shown("gameOverPannel"));
  EXPECT_EQ(ads.log->Count("Chartboost.ShowInterstitial(GameLoopEnd)"), 1);

  ASSERT_TRUE(Press("btnBackMainMenu"));
  ASSERT_TRUE(RunUntilScene("MainMenu"));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);
}

}  // namespace
