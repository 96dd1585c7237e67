#pragma once
// Names the advertising code shares: network numbers, Chartboost locations, VideoNet placements.
#include <string>

#include "platform/ads/videonet.h"

namespace game {

// What AdPriority0 to AdPriority4 hold; any other number names no network.
struct AdNetworkNumber {
  static constexpr int Chartboost = 0;
  static constexpr int AdMob = 1;
  static constexpr int VideoNet = 2;
  static constexpr int AppLovin = 3;
};

struct CBLocation {
  static inline const std::string MainMenuEnd = "MainMenuEnd";
  static inline const std::string MainMenuStart = "MainMenuStart";
  static inline const std::string GameLoopEnd = "GameLoopEnd";
  static inline const std::string Static = "Static";
};

struct VideoNetPlacement {
  static inline const std::string& Default = engine::VideoNet::kDefaultPlacement;  // interstitials
  static inline const std::string rewardedVideo = "rewardedVideo";
};

}  // namespace game
