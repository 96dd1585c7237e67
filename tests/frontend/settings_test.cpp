/*
 * Checks that the settings panel applies the stored quality, control scheme and sound when it
 * first runs, and that its buttons then change widgets, profile and device together. Build leaves
 * the highlights shown, so one found hidden was hidden by the panel. Highlight and Scheme turn the
 * widgets back into one number, with 0 or -1 for an inconsistent picture. Quality counts from 1 in
 * the profile but from 0 in the device requests, so level 2 asks for preset 1.
 */
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include "frontend/menu_fixture.h"

namespace {

using engine::PlayerPrefs;

class SettingsTest : public testsupport::MenuTest {
 protected:
  // The panel with its highlights; first run happens on the next frame.
  void Build() {
    // Stored values must be written before this point, because the panel reads them during the
    // frame run at the end.
    auto* panel = Obj("SettingsPanel");
    s = panel->AddComponent<game::Settings>();
    s->lowQualityImage = Obj("low", panel);
    s->mediumQualityImage = Obj("medium", panel);
    s->highQualityImage = Obj("high", panel);
    s->tiltHover = Obj("tiltHover", panel);
    s->tiltTick = Obj("tiltTick", panel);
    s->buttonsHover = Obj("buttonsHover", panel);
    s->buttonsTick = Obj("buttonsTick", panel);
    s->steeringHover = Obj("steeringHover", panel);
    s->steeringTick = Obj("steeringTick", panel);
    // Two separate empty sprites are enough, since the tests compare only which object the image
    // holds.
    on = std::make_shared<engine::Sprite>();
    off = std::make_shared<engine::Sprite>();
    s->soundOnSprite = on;
    s->soundOffSprite = off;
    s->soundImage = Obj("sound", panel)->AddComponent<engine::Image>();
    RunFrames(1);
  }
  // Which quality highlight is shown: 1, 2, 3, or 0 when not exactly one.
  int Highlight() const {
    bool l = Shown(s->lowQualityImage), m = Shown(s->mediumQualityImage),
         h = Shown(s->highQualityImage);
    if (l + m + h != 1) return 0;
    return l ? 1 : m ? 2 : 3;
  }
  // Which scheme shows its tick and hover: 0, 1, 2, or -1 when not exactly one pair.
  int Scheme() const {
    bool b = Shown(s->buttonsTick) && Shown(s->buttonsHover);
    bool t = Shown(s->tiltTick) && Shown(s->tiltHover);
    bool w = Shown(s->steeringTick) && Shown(s->steeringHover);
    int shown = Shown(s->buttonsTick) + Shown(s->buttonsHover) + Shown(s->tiltTick) +
                Shown(s->tiltHover) + Shown(s->steeringTick) + Shown(s->steeringHover);
    // Two widgets taken from different schemes pass this count but complete no pair, so they fall
    // through to -1 below.
    if (shown != 2) return -1;
    return b ? 0 : t ? 1 : w ? 2 : -1;
  }
  game::Settings* s = nullptr;
  std::shared_ptr<engine::Sprite> on, off;
};

TEST_F(SettingsTest, NewProfileStartsAtMediumWithButtonsAndTwoClicks) {
  Build();
  EXPECT_EQ(Highlight(), 2);
  EXPECT_EQ(device->qualityRequests, std::vector<int>{1});
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel"), 2);
  EXPECT_EQ(s->qualityLevel, 2);
  EXPECT_EQ(Scheme(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("Controls", -1), 0);
  // Only the settings panel is built here. The front menu, which writes a missing Sound as 1, is
  // not present.
  EXPECT_EQ(s->soundImage->sprite, off) << "a missing \"Sound\" reads as off here";
  // Applying the quality plays one click and applying the scheme the other.
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(SettingsTest, StoredQualityIsAppliedAndAnOutOfRangeOneIsLeftAlone) {
  // The preset is the stored level minus 1. A preset of -1 marks a level outside 1 to 3, for which
  // no request may reach the device.
  struct Case {
    int stored, highlight, preset;
  } cases[] = {{1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {0, 0, -1}, {7, 0, -1}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefs::SetInt("QualityLevel", c.stored);
    Build();
    EXPECT_EQ(s->qualityLevel, c.stored);
    if (c.preset < 0) {
      EXPECT_TRUE(device->qualityRequests.empty()) << c.stored;
      EXPECT_TRUE(Shown(s->lowQualityImage) && Shown(s->mediumQualityImage) &&
                  Shown(s->highQualityImage))
          << "the panel is left as the scene made it";
      EXPECT_EQ(Clicks(), 1) << "only the control scheme's click";
    } else {
      EXPECT_EQ(Highlight(), c.highlight) << c.stored;
      EXPECT_EQ(device->qualityRequests, std::vector<int>{c.preset}) << c.stored;
      EXPECT_EQ(Clicks(), 2);
    }
    EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel"), c.stored);
    TearDown();
  }
}

TEST_F(SettingsTest, IncreaseAndDecreaseStopAtTheEndsButStillReapply) {
  PlayerPrefs::SetInt("QualityLevel", 3);
  Build();
  int clicks = Clicks();
  // Already at 3, so the level stays, yet preset 2 is requested a second time and the click plays.
  s->IncreaseQuality();
  EXPECT_EQ(s->qualityLevel, 3);
  EXPECT_EQ(Highlight(), 3);
  EXPECT_EQ(device->qualityRequests.back(), 2);
  EXPECT_EQ(device->qualityRequests.size(), 2u);
  EXPECT_EQ(Clicks(), clicks + 1);

  s->DecreaseQuality();
  s->DecreaseQuality();
  s->DecreaseQuality();
  EXPECT_EQ(s->qualityLevel, 1);
  EXPECT_EQ(Highlight(), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel"), 1);
  // In order: level 3 at start, 3 again on the increase, then 2, 1 and 1 on the three decreases,
  // each less 1.
  EXPECT_EQ(device->qualityRequests, (std::vector<int>{2, 2, 1, 0, 0}));
  EXPECT_EQ(Clicks(), clicks + 4);
}

TEST_F(SettingsTest, DirectChoiceLeavesTheStepWhereItWas) {
  PlayerPrefs::SetInt("QualityLevel", 1);
  Build();
  s->SetHighQuality();
  EXPECT_EQ(Highlight(), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel"), 3);
  // The direct choice updates the profile and the highlight but not this field, which the step
  // buttons count from. The increase below therefore goes 1 + 1 = 2 and replaces the stored 3.
  EXPECT_EQ(s->qualityLevel, 1);
  s->IncreaseQuality();
  EXPECT_EQ(Highlight(), 2) << "steps from 1, not from the direct choice";
  EXPECT_EQ(PlayerPrefs::GetInt("QualityLevel"), 2);
}

TEST_F(SettingsTest, SoundToggleFlipsTheStoredValueVolumeAndFace) {
  PlayerPrefs::SetInt("Sound", 1);
  Build();
  EXPECT_EQ(s->soundImage->sprite, on);
  int clicks = Clicks();
  s->SetSound();
  EXPECT_EQ(PlayerPrefs::GetInt("Sound"), 0);
  EXPECT_EQ(audio->master, 0.0f);
  EXPECT_EQ(s->soundImage->sprite, off);
  s->SetSound();
  EXPECT_EQ(PlayerPrefs::GetInt("Sound"), 1);
  EXPECT_EQ(audio->master, 1.0f);
  EXPECT_EQ(s->soundImage->sprite, on);
  EXPECT_EQ(Clicks(), clicks) << "the toggle plays no click";

  // A stored value that is neither 0 nor 1 counts as on, and turning it off really silences.
  PlayerPrefs::SetInt("Sound", 5);
  // Flipping by arithmetic such as 1 - value would store -4 here instead of 0.
  s->SetSound();
  EXPECT_EQ(PlayerPrefs::GetInt("Sound"), 0);
  EXPECT_EQ(audio->master, 0.0f);
  EXPECT_EQ(s->soundImage->sprite, off);
}

TEST_F(SettingsTest, StoredSchemeIsShownAndAnythingElseBecomesTheSteeringWheel) {
  struct Case {
    int stored, scheme;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefs::SetInt("Controls", c.stored);
    Build();
    EXPECT_EQ(Scheme(), c.scheme) << c.stored;
    // For 5 and -1 the key itself is rewritten to 2, so the profile agrees with the scheme on
    // show.
    EXPECT_EQ(PlayerPrefs::GetInt("Controls"), c.scheme) << c.stored;
    TearDown();
  }
}

TEST_F(SettingsTest, SchemeButtonsSwapThePairsAndBackHidesThePanel) {
  Build();
  s->SetTiltControl();
  EXPECT_EQ(Scheme(), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Controls"), 1);
  s->SetSteeringnsControl();
  EXPECT_EQ(Scheme(), 2);
  s->SetButtonsControl();
  EXPECT_EQ(Scheme(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("Controls"), 0);
  // Two clicks from the start and one for each of the three scheme buttons; Back below adds none.
  EXPECT_EQ(Clicks(), 2 + 3);
  s->Back();
  EXPECT_FALSE(s->gameObject().activeSelf());
  EXPECT_EQ(Clicks(), 5);
}

}  // namespace
