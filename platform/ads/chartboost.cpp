/*
 * Simulates Chartboost interstitials with one slot per location. Caching takes a slot from Empty
 * to Caching, and the fill draw then leaves it Cached or Empty. Showing requires a Cached slot. No
 * events are raised, so callers learn the outcome by asking HasInterstitial.
 */
#include "platform/ads/chartboost.h"

namespace engine {

Chartboost& Chartboost::Current() {
  return AdNetworkOrSimulator<Chartboost, ChartboostSimulator>();
}

std::shared_ptr<ChartboostSimulator> ChartboostSimulator::Install(World& world,
                                                                  AdSimulatorSettings settings) {
  return InstallAdSimulator<Chartboost>(world, std::make_shared<ChartboostSimulator>(settings));
}

void ChartboostSimulator::SetAppSettings(std::string appId, std::string appSignature) {
  appId_ = std::move(appId);
  appSignature_ = std::move(appSignature);
}

bool ChartboostSimulator::HasInterstitial(std::string_view location) {
  auto it = slots_.find(location);
  return it != slots_.end() && it->second == Slot::Cached;
}

void ChartboostSimulator::CacheInterstitial(std::string_view location) {
  auto [it, fresh] = slots_.try_emplace(std::string(location), Slot::Empty);
  if (it->second != Slot::Empty) return;  // already cached or on its way
  it->second = Slot::Caching;
  Schedule(settings_.fillSeconds,
           [this, key = it->first] { slots_[key] = DrawFill() ? Slot::Cached : Slot::Empty; });
}

void ChartboostSimulator::ShowInterstitial(std::string_view location) {
  if (!HasInterstitial(location)) return;
  // Emptied when the show starts, so the next ad can be cached while this one is on screen.
  slots_[std::string(location)] = Slot::Empty;
  showing_ = std::string(location);
  ++shown_;
  // With 3-second shows started at 0 and 2, the callback at 3 finds serial 1 against 2 and leaves
  // the newer ad, which clears at 5.
  const int serial = ++showSerial_;
  Schedule(settings_.showSeconds, [this, serial] {
    if (serial == showSerial_) showing_.clear();
  });
}

std::vector<AdOverlay> ChartboostSimulator::OnScreen() const {
  if (showing_.empty()) return {};
  return {{"Chartboost", "Interstitial at " + showing_}};
}

}  // namespace engine
