/*
 * Simulates video ads by placement, each slot cycling through Filling, Ready and Showing.
 * Initialize must come first: until then IsReady answers false and Show reports Failed.
 */
#include "platform/ads/videonet.h"

namespace engine {

VideoNet& VideoNet::Current() {
  return AdNetworkOrSimulator<VideoNet, VideoNetSimulator>();
}

std::shared_ptr<VideoNetSimulator> VideoNetSimulator::Install(World& world,
                                                              AdSimulatorSettings settings) {
  return InstallAdSimulator<VideoNet>(world, std::make_shared<VideoNetSimulator>(settings));
}

void VideoNetSimulator::Initialize(const std::string& gameId, bool testMode) {
  gameId_ = gameId;
  testMode_ = testMode;
  ++initializations_;
  // A repeated Initialize leaves an existing slot alone instead of restarting its fill or show.
  if (!slots_.contains(kDefaultPlacement)) Fill(kDefaultPlacement);
}

// A failed draw calls this again, so attempts repeat every fillSeconds; at a fillRate of 0 the
// placement never becomes ready.
void VideoNetSimulator::Fill(const std::string& placement) {
  slots_[placement] = Slot::Filling;
  Schedule(settings_.fillSeconds, [this, placement] {
    auto it = slots_.find(placement);
    if (it == slots_.end() || it->second != Slot::Filling) return;
    if (DrawFill())
      it->second = Slot::Ready;
    else
      Fill(placement);
  });
}

bool VideoNetSimulator::IsReady(std::string_view placement) {
  if (initializations_ == 0) return false;
  auto it = slots_.find(placement);
  // The first question about a placement starts its fill, so a placement has to be asked about
  // before it can be shown.
  if (it == slots_.end()) {
    Fill(std::string(placement));
    return false;
  }
  return it->second == Slot::Ready;
}

void VideoNetSimulator::Show(std::string_view placement, ResultCallback onResult) {
  auto it = slots_.find(placement);
  if (initializations_ == 0 || it == slots_.end() || it->second != Slot::Ready) {
    // Queued so that the callback does not run inside the caller's Show.
    Schedule(0, [onResult] {
      if (onResult) onResult(VideoNetResult::Failed);
    });
    return;
  }
  it->second = Slot::Showing;
  Schedule(settings_.showSeconds, [this, key = it->first, onResult] {
    // Refilling starts first, so the callback already finds the placement Filling. resultOfShow is
    // read now, at closing time.
    Fill(key);
    if (onResult) onResult(resultOfShow);
  });
}

std::vector<AdOverlay> VideoNetSimulator::OnScreen() const {
  std::vector<AdOverlay> out;
  for (auto& [placement, slot] : slots_)
    if (slot == Slot::Showing)
      out.push_back({"VideoNet", placement.empty() ? "Video ad" : "Video ad at " + placement});
  return out;
}

}  // namespace engine
