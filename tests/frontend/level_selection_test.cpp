/*
 * Checks the level screen: which buttons the stored unlocked count frees, which achievements that
 * count makes available, and the scale animation that a refresh starts. Showing the screen
 * refreshes it once and CheckUnlockLevels refreshes it again, so tests store the profile before
 * Show. The animation moves by frames, so it is sampled by running frames and reading the one
 * scale that the buttons share.
 */
#include "frontend/level_selection.h"

#include <gtest/gtest.h>

#include "frontend/menu_fixture.h"
#include "platform/loading_screen.h"
#include "profile/player_prefs_handler.h"

namespace {

using engine::PlayerPrefs;
using game::PlayerPrefsHandler;

class LevelSelectionTest : public testsupport::MenuTest {
 protected:
  static constexpr int kLevels = 20;

  void Show() { l = MakeLevelScreen(kLevels, true); }
  // Reads the buttons through Locked, which also fails when a lock overlay disagrees with the
  // button's interactable flag.
  std::vector<bool> Usable() const {
    std::vector<bool> out;
    for (auto& b : l->levelButtons) out.push_back(!Locked(b.get()));
    return out;
  }
  // The scale each frame shows, for the given number of frames; fails when the buttons differ.
  std::vector<float> ScalesOver(int frames) {
    std::vector<float> out;
    for (int f = 0; f < frames; ++f) {
      RunFrames(1);
      out.push_back(Scale());
    }
    return out;
  }
  float Scale() const {
    engine::Vec3 s = l->levelButtons[0]->transform().localScale;
    // y and z are compared with s.x for button 0 too, so a stretched first button also fails.
    for (auto& b : l->levelButtons) {
      engine::Vec3 t = b->transform().localScale;
      EXPECT_TRUE(t.x == s.x && t.y == s.x && t.z == s.x) << "one uniform scale for all";
    }
    return s.x;
  }

  game::LevelSelection* l = nullptr;
};

TEST_F(LevelSelectionTest, ButtonsAreUsableBelowTheUnlockedCount) {
  // 30 exceeds the 20 buttons: every button is usable and the larger count must not lead past the
  // list.
  for (int n : {1, 7, 20, 30}) {
    SetUp();
    PlayerPrefsHandler::SetUnlockedLevel(n);
    Show();
    auto usable = Usable();
    for (int i = 0; i < kLevels; ++i) EXPECT_EQ(usable[static_cast<size_t>(i)], i < n) << n;
    EXPECT_TRUE(LoggedError(std::to_string(n))) << "the count goes to the error log";
    TearDown();
  }
}

TEST_F(LevelSelectionTest, ProgressAchievementsFollowTheUnlockedCount) {
  // The pairs 3/4 and 13/14 straddle the limits: achievement 4 is offered from 4 unlocked levels,
  // achievement 6 from 14.
  struct Case {
    int n;
    bool four, six;
  } cases[] = {{1, false, false}, {3, false, false}, {4, true, false},
               {13, true, false}, {14, true, true},  {24, true, true}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefsHandler::SetUnlockedLevel(c.n);
    Show();
    EXPECT_EQ(PlayerPrefs::GetInt("Achievement4Available", 0), c.four ? 1 : 0) << c.n;
    EXPECT_EQ(PlayerPrefs::GetInt("Achievement6Available", 0), c.six ? 1 : 0) << c.n;
    TearDown();
  }
}

TEST_F(LevelSelectionTest, ClaimedAchievementsAreNeverOfferedAgain) {
  // 14 meets both limits, so only the claimed marks can hold the offers back. Number 4 starts with
  // an Available key of 0 and number 6 with none: the refresh must neither raise the first nor
  // create the second.
  PlayerPrefsHandler::SetUnlockedLevel(14);
  PlayerPrefs::SetInt("Achievement4Claimed", 1);
  PlayerPrefs::SetInt("Achievement4Available", 0);
  PlayerPrefs::SetInt("Achievement6Claimed", 1);
  Show();
  l->CheckUnlockLevels();
  EXPECT_EQ(PlayerPrefs::GetInt("Achievement4Available"), 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("Achievement6Available"));
}

TEST_F(LevelSelectionTest, AnimationGrowsShrinksAndSettlesAtNineTenths) {
  Show();
  EXPECT_FLOAT_EQ(Scale(), 1.0f) << "nothing changes before the first wait";
  auto scales = ScalesOver(24);
  // One value per frame: up from 0.0 to 1.2 at index 12, down to 0.8 at index 16, then 0.9 at
  // index 17. The 6 remaining of the 24 frames must hold that last value.
  std::vector<float> expected = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
                                 0.9f, 1.0f, 1.1f, 1.2f, 1.1f, 1.0f, 0.9f, 0.8f, 0.9f};
  ASSERT_EQ(scales.size(), 24u);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(scales[i], expected[i], 1e-5) << i;
  for (size_t i = expected.size(); i < scales.size(); ++i)
    EXPECT_NEAR(scales[i], 0.9f, 1e-5) << "left at 0.9, never 1.0";
}

TEST_F(LevelSelectionTest, EachStepWaitsAtLeastAFrameWhateverTheFrameRate) {
  Show();
  // Seventeen one-second frames reach only index 16, scale 0.8, so a long frame neither skips nor
  // merges steps.
  RunFrames(17, 1.0f);  // frames far longer than a step's delay
  EXPECT_NEAR(Scale(), 0.8f, 1e-5);
  RunFrames(1, 1.0f);
  EXPECT_NEAR(Scale(), 0.9f, 1e-5);
}

TEST_F(LevelSelectionTest, OverlappingAnimationsBothRunAndTheLaterDecides) {
  Show();
  RunFrames(5);
  l->CheckUnlockLevels();  // a second refresh, as the day-7 prize makes on a shown screen
  auto scales = ScalesOver(30);
  // The second started 5 frames later; it writes after the first in every frame they share, so
  // the buttons show its steps, and still move after the first has ended.
  EXPECT_NEAR(scales[0], 0.0f, 1e-5);
  // In this frame the first animation is at its 18th and last step, 0.9, and the second writes 1.2
  // over it. From the next frame on the second runs alone.
  EXPECT_NEAR(scales[12], 1.2f, 1e-5);
  EXPECT_NEAR(scales[16], 0.8f, 1e-5);
  EXPECT_NEAR(scales[17], 0.9f, 1e-5);
  EXPECT_NEAR(scales.back(), 0.9f, 1e-5);
}

TEST_F(LevelSelectionTest, SelectLevelStoresItAndLoadsTheGameBehindTheLoadingScreen) {
  PlayerPrefsHandler::SetUnlockedLevel(10);
  Show();
  l->SelectLevel(5);
  EXPECT_TRUE(Shown(l->loadingPanel));
  // The number is stored as passed, without a shift to a zero-based index.
  EXPECT_EQ(PlayerPrefsHandler::SelectedLevel(), 5);
  EXPECT_EQ(engine::LoadingScreen::Requests(), std::vector<std::string>{"GamePlay"});
  EXPECT_EQ(Clicks(), 1);
}

TEST_F(LevelSelectionTest, BackReturnsToTheVehicleScreen) {
  Show();
  l->Back();
  EXPECT_TRUE(Shown(l->vehicleSelectionPanel));
  EXPECT_FALSE(l->gameObject().activeSelf());
  EXPECT_EQ(Clicks(), 1);
}

}  // namespace
