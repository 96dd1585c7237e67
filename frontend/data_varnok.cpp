#include "frontend/data_varnok.h"

#include "frontend/store.h"

namespace game {

void Data_Varnok::OnStart() {
  engine::DontDestroyOnLoad(&gameObject());
}

void Data_Varnok::RewardedAdWatched() {
  auto* store = engine::FindObjectOfType<Store>();
  if (!store || !store->isActiveAndEnabled()) return;
  store->RewardUser();
  engine::Debug::Log("Reward Received");
}

}  // namespace game
