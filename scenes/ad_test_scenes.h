#pragma once
// The two ad walk-through screens: the menu side (build position 6) and the gameplay side
// (build position 7). Each panel that stands for a place of the game carries that place's
// placement, so showing it runs the placement as the game would.
#include <string>

namespace game::scenes {

inline constexpr int kAdsTestPosition = 6;
inline const std::string kAdsTestName = "AdsTest";
inline constexpr int kGamePlayTestPosition = 7;
inline const std::string kGamePlayTestName = "GamePlayTest";

void RegisterAdTestScenes();

}  // namespace game::scenes
