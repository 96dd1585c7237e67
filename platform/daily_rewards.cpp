#include "platform/daily_rewards.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

namespace {

struct ClaimEventHolder {
  Event<int> event;
};

// Texts, because the store's integers are 32 bits and these are seconds since 1970.
std::optional<int64_t> ReadSeconds(const char* key) {
  if (!PlayerPrefs::HasKey(key)) return std::nullopt;
  std::string text = PlayerPrefs::GetString(key);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

int64_t NextMidnight(int64_t localSeconds) {
  int64_t day = localSeconds / DailyRewardCalendar::kDaySeconds;
  if (localSeconds % DailyRewardCalendar::kDaySeconds < 0) --day;  // before 1970: round down
  return (day + 1) * DailyRewardCalendar::kDaySeconds;
}

std::string FormatCountdown(int64_t seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return buf;
}

}  // namespace

// ---- Clock

RewardClock& RewardClock::Current() {
  auto& w = World::Get();
  if (auto* c = w.Service<RewardClock>()) return *c;
  w.SetService<RewardClock>(std::make_shared<SystemRewardClock>());
  return *w.Service<RewardClock>();
}

int64_t SystemRewardClock::LocalSeconds() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int64_t>(now) + local.tm_gmtoff;
}

// ---- Schedule

DailyRewardState DailyRewardCalendar::State() {
  DailyRewardState s;
  int last = PlayerPrefs::GetInt(kLastRewardKey, 0);
  s.lastDay = (last >= 0 && last <= kDays) ? last : 0;  // a foreign value starts the round over
  s.nextDay = s.lastDay % kDays + 1;

  // The stored due moment decides; when it cannot be read, the one after the last claim does.
  // With neither (a new profile, or a damaged record) the prize is due now rather than never.
  std::optional<int64_t> due = ReadSeconds(kTimedRewardsTimeKey);
  if (!due)
    if (auto lastAt = ReadSeconds(kLastRewardTimeKey)) due = NextMidnight(*lastAt);
  int64_t now = RewardClock::Current().LocalSeconds();
  // No claim locks the prize for longer than one period: a due moment further ahead was made
  // by a clock set ahead (or comes from nowhere). It is brought back to the next midnight and
  // stored, so it stays put while the clock moves on.
  if (due && *due - now > DailyRewardCalendar::kDaySeconds) {
    due = NextMidnight(now);
    PlayerPrefs::SetString(kTimedRewardsTimeKey, std::to_string(*due));
  }
  s.claimable = !due || now >= *due;
  s.secondsUntilDue = s.claimable ? 0 : *due - now;
  return s;
}

int DailyRewardCalendar::Claim() {
  DailyRewardState s = State();
  if (!s.claimable) return 0;
  int64_t now = RewardClock::Current().LocalSeconds();
  PlayerPrefs::SetInt(kLastRewardKey, s.nextDay);
  PlayerPrefs::SetString(kLastRewardTimeKey, std::to_string(now));
  PlayerPrefs::SetString(kTimedRewardsTimeKey, std::to_string(NextMidnight(now)));
  return s.nextDay;
}

// ---- Screen

Event<int>& DailyRewards::ClaimPrizeEvent() {
  auto& w = World::Get();
  if (auto* h = w.Service<ClaimEventHolder>()) return h->event;
  w.SetService<ClaimEventHolder>(std::make_shared<ClaimEventHolder>());
  return w.Service<ClaimEventHolder>()->event;
}

void DailyRewards::ClaimPrize() {
  int day = DailyRewardCalendar::Claim();
  if (day == 0) return;
  Refresh();
  ClaimPrizeEvent().Raise(day);
}

void DailyRewards::Open() {
  SetShown(panel, true);
  Refresh();
}

void DailyRewards::Close() {
  SetShown(panel, false);
}

void DailyRewards::OnStart() {
  Refresh();
  if (showWhenDue && DailyRewardCalendar::State().claimable) SetShown(panel, true);
}

// The due moment can pass while the screen is up (midnight), so it follows the clock.
void DailyRewards::OnUpdate() {
  Refresh();
}

void DailyRewards::Refresh() {
  DailyRewardState s = DailyRewardCalendar::State();
  // A finished round shows all seven marks until day 1 of the next round comes due.
  int claimedUpTo = (s.claimable && s.nextDay == 1) ? 0 : s.lastDay;
  for (size_t i = 0; i < days.size(); ++i) {
    int day = static_cast<int>(i) + 1;
    SetShown(days[i].claimedMark, day <= claimedUpTo);
    SetShown(days[i].dueMark, s.claimable && day == s.nextDay);
  }
  if (auto* b = claimButton.get()) b->interactable = s.claimable;
  if (auto* t = countdownText.get())
    t->text = s.claimable ? "" : FormatCountdown(s.secondsUntilDue);
}

}  // namespace engine
