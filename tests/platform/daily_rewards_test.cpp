#include "platform/daily_rewards.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "support/reward_clock_double.h"
#include "support/world_fixture.h"

namespace {

using engine::DailyRewardCalendar;
using engine::PlayerPrefs;
using testsupport::ManualRewardClock;

constexpr int64_t kToday = 20000;  // a day number well after 1970

class DailyRewardCalendarTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    clock = ManualRewardClock::Install(*world, ManualRewardClock::At(kToday, 10));
  }
  void At(int64_t day, int64_t hour = 0, int64_t seconds = 0) {
    clock->now = ManualRewardClock::At(day, hour) + seconds;
  }
  std::shared_ptr<ManualRewardClock> clock;
};

TEST_F(DailyRewardCalendarTest, OnePrizeADayBecomingDueAtLocalMidnight) {
  auto s = DailyRewardCalendar::State();
  EXPECT_TRUE(s.claimable);
  EXPECT_EQ(s.lastDay, 0);
  EXPECT_EQ(s.nextDay, 1);

  EXPECT_EQ(DailyRewardCalendar::Claim(), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("LastReward"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("LastRewardTime"),
            std::to_string(ManualRewardClock::At(kToday, 10)));
  EXPECT_EQ(PlayerPrefs::GetString("TimedRewardsTime"),
            std::to_string(ManualRewardClock::At(kToday + 1)));

  EXPECT_EQ(DailyRewardCalendar::Claim(), 0) << "a second claim the same day";
  At(kToday, 23, 3599);  // 23:59:59
  s = DailyRewardCalendar::State();
  EXPECT_FALSE(s.claimable);
  EXPECT_EQ(s.nextDay, 2);
  EXPECT_EQ(s.secondsUntilDue, 1);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 0);

  At(kToday + 1);  // midnight
  EXPECT_TRUE(DailyRewardCalendar::State().claimable);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 2);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 0);
}

TEST_F(DailyRewardCalendarTest, SevenDaysThenTheRoundStartsAgain) {
  std::vector<int> paid;
  for (int d = 0; d < 9; ++d) {
    At(kToday + d, 8);
    paid.push_back(DailyRewardCalendar::Claim());
  }
  EXPECT_EQ(paid, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2}));
}

// Our choice: a missed day loses nothing; the next claim pays the next day of the round.
TEST_F(DailyRewardCalendarTest, MissedDaysKeepTheStreak) {
  ASSERT_EQ(DailyRewardCalendar::Claim(), 1);
  At(kToday + 1, 9);
  ASSERT_EQ(DailyRewardCalendar::Claim(), 2);
  At(kToday + 5, 20);  // three days missed
  EXPECT_EQ(DailyRewardCalendar::State().nextDay, 3);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 3);
}

TEST_F(DailyRewardCalendarTest, ClockMovedBackwardsGrantsNothingExtra) {
  ASSERT_EQ(DailyRewardCalendar::Claim(), 1);  // today 10:00
  struct Case {
    const char* what;
    int64_t day, hour;
  } backwards[] = {
      {"earlier the same day", kToday, 2},
      {"yesterday", kToday - 1, 12},
      {"a month back", kToday - 30, 12},
      {"a year back", kToday - 365, 0},
      {"before 1970", -3, 5},
  };
  for (const auto& c : backwards) {
    At(c.day, c.hour);
    EXPECT_FALSE(DailyRewardCalendar::State().claimable) << c.what;
    EXPECT_EQ(DailyRewardCalendar::Claim(), 0) << c.what;
  }
  EXPECT_EQ(PlayerPrefs::GetInt("LastReward"), 1);

  // Forward to tomorrow, claim, then back within the day: the clock must pass the due midnight
  // again. (Set back by more than a day, the wait is one day of the clock at most.)
  At(kToday + 1, 1);
  ASSERT_EQ(DailyRewardCalendar::Claim(), 2);
  At(kToday + 1, 0);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 0);
  At(kToday + 1, 23);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 0) << "tomorrow's prize was already taken";
  At(kToday + 2);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 3);
}

TEST_F(DailyRewardCalendarTest, AClaimWithTheClockAYearAheadLocksThePrizeForOneDayAtMost) {
  At(kToday + 365, 10);
  ASSERT_EQ(DailyRewardCalendar::Claim(), 1);
  // The clock is put right: the prize comes due at the next midnight, and stays due then while
  // the clock moves on.
  At(kToday, 15);
  auto s = DailyRewardCalendar::State();
  EXPECT_FALSE(s.claimable);
  EXPECT_EQ(s.secondsUntilDue, 9 * 3600);
  At(kToday, 23);
  EXPECT_EQ(DailyRewardCalendar::State().secondsUntilDue, 3600);
  At(kToday + 1);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 2);
  EXPECT_EQ(PlayerPrefs::GetString("TimedRewardsTime"),
            std::to_string(ManualRewardClock::At(kToday + 2)));
  // The same for a due moment written far ahead by anyone.
  PlayerPrefs::SetString("TimedRewardsTime", std::to_string(ManualRewardClock::At(kToday + 900)));
  At(kToday + 2);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 0);
  At(kToday + 3);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 3);
}

TEST_F(DailyRewardCalendarTest, DamagedRecordsNeitherCrashNorLockThePlayerOut) {
  ASSERT_EQ(DailyRewardCalendar::Claim(), 1);
  // An unreadable due moment falls back on the midnight after the last claim.
  PlayerPrefs::SetString("TimedRewardsTime", "soon");
  EXPECT_FALSE(DailyRewardCalendar::State().claimable);
  At(kToday + 1);
  EXPECT_TRUE(DailyRewardCalendar::State().claimable);

  // Neither time readable: due now rather than never.
  At(kToday, 12);
  PlayerPrefs::SetString("LastRewardTime", "");
  EXPECT_TRUE(DailyRewardCalendar::State().claimable);

  // A day number from nowhere starts the round again.
  PlayerPrefs::SetInt("LastReward", 42);
  EXPECT_EQ(DailyRewardCalendar::State().nextDay, 1);
  PlayerPrefs::SetInt("LastReward", -1);
  EXPECT_EQ(DailyRewardCalendar::Claim(), 1);
}

TEST(SystemRewardClock, ReadsTheWallClockShiftedByTheLocalZone) {
  engine::SystemRewardClock clock;
  int64_t utc = std::time(nullptr);
  int64_t local = clock.LocalSeconds();
  EXPECT_LE(std::abs(local - utc), 15 * 3600);  // no zone is further than UTC+14 or UTC-12
}

// ---- The screen

class DailyRewardsScreenTest : public DailyRewardCalendarTest {
 protected:
  void SetUp() override {
    DailyRewardCalendarTest::SetUp();
    auto* root = engine::GameObject::Create("DailyRewards");
    screen = root->AddComponent<engine::DailyRewards>();
    auto* panel = engine::GameObject::Create("Panel", &root->transform());
    panel->SetActive(false);
    screen->panel = panel;
    for (int d = 1; d <= 7; ++d) {
      auto* day = engine::GameObject::Create("Day" + std::to_string(d), &panel->transform());
      screen->days.push_back({engine::GameObject::Create("Claimed", &day->transform()),
                              engine::GameObject::Create("Due", &day->transform())});
    }
    auto* button = engine::GameObject::Create("Claim", &panel->transform());
    screen->claimButton = button->AddComponent<engine::Button>();
    button->GetComponent<engine::Button>()->onClick.AddListener([this] { screen->ClaimPrize(); });
    screen->countdownText =
        engine::GameObject::Create("Countdown", &panel->transform())->AddComponent<engine::Text>();
    token = engine::DailyRewards::ClaimPrizeEvent().AddListener(
        [this](int day) { claims.push_back(day); });
  }
  // The event is class-wide and outlives the fixture.
  void TearDown() override {
    engine::DailyRewards::ClaimPrizeEvent().Unsubscribe(token);
    DailyRewardCalendarTest::TearDown();
  }
  std::vector<bool> Marks(bool claimed) const {
    std::vector<bool> out;
    for (auto& d : screen->days) out.push_back((claimed ? d.claimedMark : d.dueMark)->activeSelf());
    return out;
  }
  engine::DailyRewards* screen = nullptr;
  std::vector<int> claims;
  int token = 0;
};

TEST_F(DailyRewardsScreenTest, OpensWhenDueClaimsOnceAndCountsDownToMidnight) {
  RunFrames(1);
  EXPECT_TRUE(screen->panel->activeSelf());
  EXPECT_EQ(Marks(false), (std::vector<bool>{true, false, false, false, false, false, false}));
  EXPECT_TRUE(screen->claimButton->Click());
  EXPECT_FALSE(screen->claimButton->Click()) << "the button is no longer interactable";
  screen->ClaimPrize();  // and a call past the button pays nothing either
  EXPECT_EQ(claims, std::vector<int>{1});
  EXPECT_EQ(Marks(true), (std::vector<bool>{true, false, false, false, false, false, false}));
  EXPECT_EQ(Marks(false), std::vector<bool>(7, false));
  EXPECT_EQ(screen->countdownText->text, "14:00:00");

  At(kToday + 1);  // midnight passes with the screen up
  RunFrames(1);
  EXPECT_EQ(screen->countdownText->text, "");
  EXPECT_EQ(Marks(false), (std::vector<bool>{false, true, false, false, false, false, false}));
  EXPECT_TRUE(screen->claimButton->Click());
  EXPECT_EQ(claims, (std::vector<int>{1, 2}));
}

TEST_F(DailyRewardsScreenTest, StaysClosedWhenNothingIsDueAndShowsAFinishedRound) {
  PlayerPrefs::SetInt("LastReward", 7);
  PlayerPrefs::SetString("LastRewardTime", std::to_string(ManualRewardClock::At(kToday, 8)));
  PlayerPrefs::SetString("TimedRewardsTime", std::to_string(ManualRewardClock::At(kToday + 1)));
  RunFrames(1);
  EXPECT_FALSE(screen->panel->activeSelf());
  screen->Open();
  EXPECT_EQ(Marks(true), std::vector<bool>(7, true));
  At(kToday + 1, 6);
  RunFrames(1);
  EXPECT_EQ(Marks(true), std::vector<bool>(7, false)) << "a new round begins";
  EXPECT_TRUE(Marks(false)[0]);
}

}  // namespace
