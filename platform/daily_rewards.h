#pragma once
// The daily-reward calendar: one prize a day, days 1 to 7 and then round again, on the device's
// local clock. It keeps its own keys in the preferences store ("LastReward", "LastRewardTime",
// "TimedRewardsTime"), has its own screen, and raises a class-wide claim event with the day number.
//
// Schedule. The first prize can be claimed at once. After a claim the next one becomes due at
// the following local midnight. A missed day costs nothing: the streak is kept and the next claim
// pays the next day of the cycle, whenever it comes. A clock set backwards never makes a prize
// due at once: the due moment is stored, so until the clock reads past it again nothing can be
// claimed. A due moment more than one day ahead (a claim made with the clock set far ahead) is
// brought back to the next midnight, so no claim locks the prize for longer than a day.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/event.h"
#include "platform/scene_object.h"

namespace engine {

class Button;
class Text;

// Where the calendar reads the time. The world holds the current one; the system clock is
// installed on first use, tests install one they can move.
class RewardClock {
 public:
  virtual ~RewardClock() = default;
  // Wall-clock seconds since 1970-01-01 00:00 in the device's local time, so that a multiple of
  // 86400 is a local midnight.
  virtual int64_t LocalSeconds() const = 0;

  static RewardClock& Current();
};

class SystemRewardClock : public RewardClock {
 public:
  int64_t LocalSeconds() const override;
};

struct DailyRewardState {
  int lastDay = 0;              // day of the last prize claimed, 0 before the first
  int nextDay = 1;              // day the next claim pays, 1 to 7
  bool claimable = true;        // whether that claim can be made now
  int64_t secondsUntilDue = 0;  // 0 when claimable
};

// The schedule and its storage, without a screen.
class DailyRewardCalendar {
 public:
  static constexpr int kDays = 7;
  static constexpr int64_t kDaySeconds = 86400;
  static inline const char* const kLastRewardKey = "LastReward";
  static inline const char* const kLastRewardTimeKey = "LastRewardTime";
  static inline const char* const kTimedRewardsTimeKey = "TimedRewardsTime";

  static DailyRewardState State();
  // Records the claim of the prize that is due and returns its day; 0 when none is due.
  static int Claim();
};

// The calendar's screen: a mark per day, a claim button, a countdown to the next prize.
class DailyRewards : public Component {
 public:
  struct Day {
    Ref<GameObject> claimedMark;  // shown for days claimed in the current round
    Ref<GameObject> dueMark;      // shown on the day that can be claimed now
  };

  Ref<GameObject> panel;
  std::vector<Day> days;  // days 1 to 7, in order
  Ref<Button> claimButton;
  Ref<Text> countdownText;  // "H:MM:SS" until the next prize, empty while one is due
  bool showWhenDue = true;  // open the panel when the screen first runs with a prize due

  // Class-wide: raised with the day number after each claim, whichever screen made it.
  static Event<int>& ClaimPrizeEvent();

  // Bound to the claim button.
  void ClaimPrize();
  void Open();
  void Close();

  void OnStart() override;
  void OnUpdate() override;

 private:
  void Refresh();
};

}  // namespace engine
