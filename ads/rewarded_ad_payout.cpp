/*
 * Holds one replaceable payout function; Pay uses it when set and otherwise falls back to
 * Data_Varnok.
 */
#include "ads/rewarded_ad_payout.h"

#include "frontend/data_varnok.h"

namespace game {

namespace {
// A function-local static is built on first use, so Connect works even during static
// initialization.
std::function<bool()>& Override() {
  static std::function<bool()> payout;
  return payout;
}
}  // namespace

void RewardedAdPayout::Connect(std::function<bool()> rewardedAdWatched) {
  Override() = std::move(rewardedAdWatched);
}
void RewardedAdPayout::Disconnect() {
  Override() = nullptr;
}
bool RewardedAdPayout::Pay() {
  if (auto& payout = Override()) return payout();
  return Data_Varnok::RewardedAdWatched();
}

}  // namespace game
