/*
 * Checks the achievements screen by writing stored profile keys and reading back the widgets and
 * coins that result. The panel is built hidden and the refresh comes with its activation, so keys
 * have to be stored before Show, and Reshow hides and shows the panel to force another refresh.
 * LookOf folds the three widgets of an entry into one state, so a half-switched entry shows up as
 * Mixed.
 */
#include "frontend/achievements_manager.h"

#include <gtest/gtest.h>

#include "frontend/main_menu.h"
#include "frontend/menu_fixture.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"

namespace {

using engine::PlayerPrefs;
using game::Key;
using game::PlayerPrefsHandler;

class AchievementsManagerTest : public testsupport::MenuTest {
 protected:
  static constexpr int kCount = 7;  // numbers 0 to 6

  // The screen with one entry per achievement number, paying 100 x (number + 1); shown at once.
  void Show() {
    // Created inactive so that the entries and the badge are in place before SetActive(true) below
    // starts the first refresh.
    panel = Obj("AchievementsPanel", nullptr, false);
    a = panel->AddComponent<game::AchievementsManager>();
    for (int i = 0; i < kCount; ++i) {
      game::Achievements entry;
      // The scene shows every widget; the refresh decides.
      entry.claimButton = Obj("claim" + std::to_string(i), panel);
      entry.claimedImage = Obj("claimed" + std::to_string(i), panel);
      entry.tick = Obj("tick" + std::to_string(i), panel);
      entry.reward = 100 * (i + 1);
      a->achievements.push_back(entry);
    }
    a->notification = Obj("badge");
    panel->SetActive(true);
  }
  void Reshow() {
    panel->SetActive(false);
    panel->SetActive(true);
  }
  enum class Look { Locked, Available, Claimed, Mixed };
  // Three of the eight widget combinations are legal looks. The other five, such as a button
  // beside a tick, give Mixed, which no test expects.
  Look LookOf(int i) const {
    const auto& e = a->achievements[static_cast<size_t>(i)];
    bool button = Shown(e.claimButton), image = Shown(e.claimedImage), tick = Shown(e.tick);
    if (!button && !image && !tick) return Look::Locked;
    if (button && !image && !tick) return Look::Available;
    if (!button && image && tick) return Look::Claimed;
    return Look::Mixed;
  }
  static void SetAvailable(int i, int value) {
    PlayerPrefs::SetInt(Key("Achievement", i, "Available"), value);
  }

  engine::GameObject* panel = nullptr;
  game::AchievementsManager* a = nullptr;
};

TEST_F(AchievementsManagerTest, NewProfileShowsEverythingLockedAndNoBadge) {
  Show();
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(LookOf(i), Look::Locked) << i;
  EXPECT_FALSE(Shown(a->notification));
}

TEST_F(AchievementsManagerTest, OnlyAnAvailableValueOfExactlyOneIsOffered) {
  struct Case {
    int available;
    Look look;
  } cases[] = {{1, Look::Available}, {0, Look::Locked}, {2, Look::Locked}, {-1, Look::Locked}};
  for (const auto& c : cases) {
    // The fixture is renewed by hand for each case, inside the pair that gtest itself calls, so
    // SetUp and TearDown must tolerate being repeated.
    SetUp();
    SetAvailable(4, c.available);
    Show();
    EXPECT_EQ(LookOf(4), c.look) << c.available;
    EXPECT_EQ(Shown(a->notification), c.look == Look::Available) << c.available;
    TearDown();
  }
}

TEST_F(AchievementsManagerTest, ClaimPaysSwapsTheWidgetsAndHidesTheBadgeUntilTheNextShowing) {
  PlayerPrefsHandler::SetCoins(50);
  SetAvailable(4, 1);
  SetAvailable(2, 1);
  Show();
  ASSERT_TRUE(Shown(a->notification));
  a->ClaimAchievement(4);
  // Entry 4 pays 100 x (4 + 1) = 500 on top of the 50 already held.
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 50 + 500);
  // The literal names pin the stored key format. If the test built them with Key() as well, a
  // changed format would pass unnoticed.
  EXPECT_EQ(PlayerPrefs::GetInt("Achievement4Claimed"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Achievement4Available"), 0);
  EXPECT_EQ(LookOf(4), Look::Claimed);
  EXPECT_EQ(LookOf(2), Look::Available);
  EXPECT_FALSE(Shown(a->notification)) << "hidden even though 2 is still available";
  Reshow();
  EXPECT_TRUE(Shown(a->notification));
  EXPECT_EQ(LookOf(4), Look::Claimed);
}

TEST_F(AchievementsManagerTest, ClaimedStaysClaimedWhateverRulesWriteLater) {
  SetAvailable(6, 1);
  Show();
  a->ClaimAchievement(6);
  int coins = PlayerPrefsHandler::Coins();
  SetAvailable(6, 1);  // a careless rule firing again
  Reshow();
  EXPECT_EQ(LookOf(6), Look::Claimed);
  EXPECT_FALSE(Shown(a->notification));
  a->ClaimAchievement(6);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), coins) << "paid once";
}

TEST_F(AchievementsManagerTest, ClaimsThatAreNotOfferedPayNothing) {
  // Entry 3 holds 2, which is not the exact value 1; entries 0 and 1 have no key; -1, 7 and 99 lie
  // outside the list.
  SetAvailable(3, 2);
  Show();
  for (int i : {0, 1, 3, -1, kCount, 99}) a->ClaimAchievement(i);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("Achievement1Claimed"));
  EXPECT_EQ(LookOf(1), Look::Locked);
}

TEST_F(AchievementsManagerTest, ClaimWritesTheNewBalanceOnAnActiveMenu) {
  auto* front = Obj("MainPanel");
  auto* menu = front->AddComponent<game::MainMenu>();
  menu->coinsText = Label("coins", front);
  // Lets the menu run once before the claim. No frame follows the claim, so the text "200" can
  // only come from the claim itself.
  RunFrames(1);
  SetAvailable(1, 1);
  Show();
  a->ClaimAchievement(1);
  EXPECT_EQ(menu->coinsText->text, "200") << "at once, not only on the menu's next frame";
}

}  // namespace
