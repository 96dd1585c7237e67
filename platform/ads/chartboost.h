#pragma once
// Chartboost: interstitials cached and shown at named locations.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ads/ad_simulator.h"

namespace engine {

class Chartboost {
 public:
  virtual ~Chartboost() = default;
  // The network's own settings, which it reads by itself (never passed at start-up).
  virtual void SetAppSettings(std::string appId, std::string appSignature) = 0;
  virtual bool HasInterstitial(std::string_view location) = 0;
  virtual void CacheInterstitial(std::string_view location) = 0;
  virtual void ShowInterstitial(std::string_view location) = 0;

  // The world's Chartboost; the local simulator unless another one was installed.
  static Chartboost& Current();
};

// Fills a cache request after fillSeconds (at fillRate); a shown interstitial leaves its
// location empty and stays on screen for showSeconds.
class ChartboostSimulator : public Chartboost, public AdSimulator {
 public:
  using AdSimulator::AdSimulator;
  static std::shared_ptr<ChartboostSimulator> Install(World& world,
                                                      AdSimulatorSettings settings = {});

  void SetAppSettings(std::string appId, std::string appSignature) override;
  bool HasInterstitial(std::string_view location) override;
  void CacheInterstitial(std::string_view location) override;
  void ShowInterstitial(std::string_view location) override;
  std::vector<AdOverlay> OnScreen() const override;

  const std::string& appId() const { return appId_; }
  const std::string& appSignature() const { return appSignature_; }
  int shown() const { return shown_; }

 private:
  enum class Slot { Empty, Caching, Cached };
  std::map<std::string, Slot, std::less<>> slots_;
  std::string appId_, appSignature_;
  std::string showing_;
  int showSerial_ = 0;
  int shown_ = 0;
};

}  // namespace engine
