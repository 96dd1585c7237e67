#pragma once
// Collectible items: each fixes a reward amount and hands itself to the combat controller, which
// applies it. The rewarded-video offer is never taken, so it offers again on every new entry.
#include <cstdint>

#include "platform/engine.h"

namespace game {

class Items : public engine::Component {
 public:
  enum class ItemType : int32_t {
    Health = 0,
    MoneyBriefcase = 1,
    MoneyPack = 2,
    ShowRewardedVideo = 3
  };

  static constexpr int kBriefcaseReward = 5000;
  static constexpr int kMoneyPackReward = 2000;

  ItemType itemType = ItemType::Health;

  void OnTriggerEnter(engine::Collider& other) override;
  bool itemPickedUp() const { return itemPickedUp_; }

 private:
  bool itemPickedUp_ = false;
};

}  // namespace game
