#pragma once
// AdMob: a banner and an interstitial, each created with an ad-unit id, loaded with a request
// and reporting what happens to it through its events.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_simulator.h"
#include "platform/event.h"

namespace engine {

// AdMob's own numbering: top first.
enum class AdMobPosition {
  Top = 0,
  Bottom = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6
};
enum class AdMobSize { Banner, SmartBanner, MediumRectangle, IABBanner, Leaderboard };

struct AdMobRequest {
  std::vector<std::string> testDevices;
};

class AdMobBanner {
 public:
  virtual ~AdMobBanner() = default;
  virtual void LoadAd(const AdMobRequest& request) = 0;
  virtual void Hide() = 0;
  virtual void Destroy() = 0;

  Event<> OnAdLoaded;
  Event<const std::string&> OnAdFailedToLoad;  // AdMob's failure message
  Event<> OnAdOpening;
  Event<> OnAdClosed;
  Event<> OnAdLeavingApplication;
};

class AdMobInterstitial {
 public:
  virtual ~AdMobInterstitial() = default;
  virtual void LoadAd(const AdMobRequest& request) = 0;
  virtual bool IsLoaded() = 0;
  virtual void Show() = 0;

  Event<> OnAdLoaded;
  Event<const std::string&> OnAdFailedToLoad;
  Event<> OnAdOpening;
  Event<> OnAdClosed;
  Event<> OnAdLeavingApplication;
};

class AdMob {
 public:
  virtual ~AdMob() = default;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::shared_ptr<AdMobBanner> CreateBanner(const std::string& unitId, AdMobSize size,
                                                    AdMobPosition position) = 0;
  virtual std::shared_ptr<AdMobInterstitial> CreateInterstitial(const std::string& unitId) = 0;

  // The world's AdMob; the local simulator unless another one was installed.
  static AdMob& Current();
};

// Banners and interstitials fill after fillSeconds at fillRate (a failure says "No fill").
// A loaded banner stays on screen until hidden or destroyed; a shown interstitial opens on the
// next poll and closes showSeconds later. What the network shows, it keeps alive while shown.
class AdMobSimulator : public AdMob,
                       public AdSimulator,
                       public std::enable_shared_from_this<AdMobSimulator> {
 public:
  using AdSimulator::AdSimulator;
  static std::shared_ptr<AdMobSimulator> Install(World& world, AdSimulatorSettings settings = {});

  void Initialize(const std::string& appId) override;
  std::shared_ptr<AdMobBanner> CreateBanner(const std::string& unitId, AdMobSize size,
                                            AdMobPosition position) override;
  std::shared_ptr<AdMobInterstitial> CreateInterstitial(const std::string& unitId) override;
  std::vector<AdOverlay> OnScreen() const override;

  // The player taps the newest banner on screen: it opens, the app is left, and it closes
  // showSeconds later. False when no banner is on screen.
  bool ClickBanner();

  int initializations() const { return initializations_; }
  const std::string& appId() const { return appId_; }

 private:
  class Banner;
  class Interstitial;
  std::vector<std::shared_ptr<Banner>> banners_;  // created and not destroyed
  std::vector<std::shared_ptr<Interstitial>> showing_;
  std::string appId_;
  int initializations_ = 0;
};

}  // namespace engine
