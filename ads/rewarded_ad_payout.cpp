#include "ads/rewarded_ad_payout.h"

#include "platform/log.h"

namespace game {

namespace {
std::function<void()>& Bridge() {
  static std::function<void()> bridge;
  return bridge;
}
}  // namespace

void RewardedAdPayout::Connect(std::function<void()> rewardedAdWatched) {
  Bridge() = std::move(rewardedAdWatched);
}
void RewardedAdPayout::Disconnect() {
  Bridge() = nullptr;
}
bool RewardedAdPayout::Connected() {
  return static_cast<bool>(Bridge());
}
void RewardedAdPayout::Pay() {
  if (auto& b = Bridge())
    b();
  else
    engine::Debug::LogError("Rewarded video watched, but no reward bridge is connected");
}

}  // namespace game
