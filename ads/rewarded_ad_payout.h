#pragma once
// Where a watched rewarded video is paid. The store's reward bridge (Data_Varnok) connects its
// RewardedAdWatched here when it is created; the ad code calls Pay once per watched video.
#include <functional>

namespace game {

class RewardedAdPayout {
 public:
  static void Connect(std::function<void()> rewardedAdWatched);
  static void Disconnect();
  static bool Connected();
  // Hands one watched video to the bridge; with none connected it is logged as an error.
  static void Pay();
};

}  // namespace game
