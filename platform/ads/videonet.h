#pragma once
// VideoNet: video ads at named placements, each show ending in a result callback.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ad_simulator.h"

namespace engine {

enum class VideoNetResult { Failed = 0, Skipped = 1, Finished = 2 };

class VideoNet {
 public:
  using ResultCallback = std::function<void(VideoNetResult)>;
  // The placement used when none is named (interstitials).
  static inline const std::string kDefaultPlacement;

  virtual ~VideoNet() = default;
  virtual void Initialize(const std::string& gameId, bool testMode) = 0;
  virtual bool IsReady(std::string_view placement) = 0;
  // The callback, when given, receives the result once the ad has closed.
  virtual void Show(std::string_view placement, ResultCallback onResult) = 0;

  bool IsReady() { return IsReady(kDefaultPlacement); }
  void Show() { Show(kDefaultPlacement, nullptr); }

  // The world's VideoNet; the local simulator unless another one was installed.
  static VideoNet& Current();
};

// After Initialize, every placement asked about fills fillSeconds later (at fillRate; an empty
// draw tries again) and refills after each show. A show stays on screen for showSeconds and then
// reports `resultOfShow`; a show of a placement that is not ready reports Failed on the next poll.
class VideoNetSimulator : public VideoNet, public AdSimulator {
 public:
  using AdSimulator::AdSimulator;
  using VideoNet::IsReady;
  using VideoNet::Show;
  static std::shared_ptr<VideoNetSimulator> Install(World& world,
                                                    AdSimulatorSettings settings = {});

  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(std::string_view placement) override;
  void Show(std::string_view placement, ResultCallback onResult) override;
  std::vector<AdOverlay> OnScreen() const override;

  VideoNetResult resultOfShow = VideoNetResult::Finished;
  const std::string& gameId() const { return gameId_; }
  bool testMode() const { return testMode_; }
  int initializations() const { return initializations_; }

 private:
  enum class Slot { Filling, Ready, Showing };
  void Fill(const std::string& placement);
  std::map<std::string, Slot, std::less<>> slots_;
  std::string gameId_;
  bool testMode_ = false;
  int initializations_ = 0;
};

}  // namespace engine
