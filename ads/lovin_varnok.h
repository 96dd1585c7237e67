#pragma once
// Starts AppLovin and reacts to its event texts: pays approved rewarded videos, mutes the game
// while an AppLovin ad is on screen and restores it afterwards, keeps an interstitial and a
// rewarded video loading, and retries failed loads (at most 100 in a row outside the menu).
// Without a connection it still handles every event but the loading ones.
#include <string>

#include "platform/ads/applovin.h"
#include "platform/engine.h"

namespace game {

class Lovin_Varnok : public engine::Component, public engine::AppLovinEventReceiver {
 public:
  static constexpr int kMaxRetries = 100;
  static inline std::string sdkKey;

  engine::SceneInfo ActiveSceneName;
  int MenuSceneName = 1;  // build position of the menu scene
  int count = 0;          // load retries since the last reset

  void OnStart() override;
  void onAppLovinEventReceived(const std::string& ev) override;

 private:
  void RewardApproved(const std::string& ev);
  bool videoUnpaid_ = false;  // a video began and no approval has paid for it yet
};

}  // namespace game
