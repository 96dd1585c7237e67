#include "ads/rewarded_ad_payout.h"

#include "frontend/data_varnok.h"

namespace game {

namespace {
std::function<void()>& Override() {
  static std::function<void()> payout;
  return payout;
}
}  // namespace

void RewardedAdPayout::Connect(std::function<void()> rewardedAdWatched) {
  Override() = std::move(rewardedAdWatched);
}
void RewardedAdPayout::Disconnect() {
  Override() = nullptr;
}
void RewardedAdPayout::Pay() {
  if (auto& payout = Override())
    payout();
  else
    Data_Varnok::RewardedAdWatched();
}

}  // namespace game
