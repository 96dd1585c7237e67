#pragma once
// Where a watched rewarded video is paid: the store's reward bridge, Data_Varnok, which has the
// store of the current scene pay the pack the player picked. The bridge is the default, so a
// video is paid even before the bridge's object has first run (it connects itself then too);
// tests put a counter in its place.
#include <functional>

namespace game {

class RewardedAdPayout {
 public:
  // Pays through rewardedAdWatched (true: the video was credited) instead of the reward bridge
  // until Disconnect.
  static void Connect(std::function<bool()> rewardedAdWatched);
  // Back to the reward bridge.
  static void Disconnect();
  // One watched video, paid once; true when something counted it.
  static bool Pay();
};

}  // namespace game
