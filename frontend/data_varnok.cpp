#include "frontend/data_varnok.h"

#include "ads/rewarded_ad_payout.h"

#include "frontend/store.h"

namespace game {

void Data_Varnok::OnStart() {
  engine::DontDestroyOnLoad(&gameObject());
  // The ad networks' watched videos are paid through here for the rest of the run.
  RewardedAdPayout::Connect(&Data_Varnok::RewardedAdWatched);
}

bool Data_Varnok::RewardedAdWatched() {
  auto* store = engine::FindObjectOfType<Store>();
  if (!store || !store->isActiveAndEnabled()) return false;
  const bool credited = store->RewardUser();
  engine::Debug::Log("Reward Received");
  return credited;
}

}  // namespace game
