#pragma once
// A local clock the test moves by hand, installed as the world's reward clock.
#include <cstdint>
#include <memory>

#include "platform/daily_rewards.h"
#include "platform/world.h"

namespace testsupport {

class ManualRewardClock : public engine::RewardClock {
 public:
  static constexpr int64_t kDay = 86400;
  static constexpr int64_t kHour = 3600;

  static std::shared_ptr<ManualRewardClock> Install(engine::World& world, int64_t start) {
    auto c = std::make_shared<ManualRewardClock>();
    c->now = start;
    world.SetService<engine::RewardClock>(c);
    return c;
  }
  int64_t LocalSeconds() const override { return now; }

  // Local midnight starting day d (days since 1970) plus the given hour.
  static constexpr int64_t At(int64_t day, int64_t hour = 0) { return day * kDay + hour * kHour; }

  int64_t now = 0;
};

}  // namespace testsupport
