/*
 * Merges what the ad simulators of four networks have on screen into one list, network by network.
 */
#include "platform/ads/ad_overlays.h"

#include "platform/ads/admob.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"

namespace engine {

namespace {
template <class Network>
void Collect(const World& world, std::vector<AdOverlay>& out) {
  // The cast gives null when no service is set or the installed one is not a simulator; such a
  // network adds nothing.
  if (auto* sim = dynamic_cast<AdSimulator*>(world.Service<Network>()))
    for (auto& o : sim->OnScreen()) out.push_back(std::move(o));
}
}  // namespace

std::vector<AdOverlay> AdOverlaysOnScreen(const World& world) {
  std::vector<AdOverlay> out;
  Collect<Chartboost>(world, out);
  Collect<AdMob>(world, out);
  Collect<VideoNet>(world, out);
  Collect<AppLovin>(world, out);
  return out;
}

}  // namespace engine
