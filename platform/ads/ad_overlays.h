#pragma once
// Everything the world's ad simulators have on screen now, for the window host's overlay.
#include <vector>

#include "platform/ads/ad_simulator.h"

namespace engine {

std::vector<AdOverlay> AdOverlaysOnScreen(const World& world);

}  // namespace engine
