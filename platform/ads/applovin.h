#pragma once
// AppLovin: a rewarded video and a preloaded interstitial in the default zone, a banner, and
// event texts delivered to the receiver object registered by name.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_simulator.h"

namespace engine {

// A component on the receiver object. AppLovin calls onAppLovinEventReceived with each text.
class AppLovinEventReceiver {
 public:
  virtual ~AppLovinEventReceiver() = default;
  virtual void onAppLovinEventReceived(const std::string& ev) = 0;
};

enum class AppLovinHorizontal { Left, Center, Right };
enum class AppLovinVertical { Top, Center, Bottom };

class AppLovin {
 public:
  virtual ~AppLovin() = default;
  virtual void SetSdkKey(const std::string& key) = 0;
  virtual void InitializeSdk() = 0;
  // Texts go to the components of the active object with this name (by the time they arrive).
  virtual void SetEventReceiver(const std::string& objectName) = 0;

  virtual void LoadRewardedVideo() = 0;
  virtual bool IsRewardedVideoReady() = 0;
  virtual void ShowRewardedVideo() = 0;

  virtual void PreloadInterstitial() = 0;
  virtual bool HasPreloadedInterstitial() = 0;
  virtual void ShowInterstitial() = 0;

  virtual void ShowBanner(AppLovinHorizontal h, AppLovinVertical v) = 0;
  virtual void HideBanner() = 0;

  // The world's AppLovin; the local simulator unless another one was installed.
  static AppLovin& Current();
};

// Loads fill after fillSeconds at fillRate: an interstitial sends "LOADEDINTER", any failed load
// "LOADFAILED". An interstitial on screen sends "DISPLAYEDINTER" and showSeconds later
// "HIDDENINTER"; a rewarded video sends "DISPLAYEDINTER", "VIDEOBEGAN", and at its end
// "VIDEOSTOPPED", the approval "REWARDAPPROVEDINFO|amount|currency" and "HIDDENINTER".
// Nothing loads before InitializeSdk.
class AppLovinSimulator : public AppLovin, public AdSimulator {
 public:
  using AdSimulator::AdSimulator;
  static std::shared_ptr<AppLovinSimulator> Install(World& world,
                                                    AdSimulatorSettings settings = {});

  void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
  void InitializeSdk() override { initialized_ = true; }
  void SetEventReceiver(const std::string& objectName) override { receiver_ = objectName; }
  void LoadRewardedVideo() override;
  bool IsRewardedVideoReady() override { return rewarded_ == Slot::Ready; }
  void ShowRewardedVideo() override;
  void PreloadInterstitial() override;
  bool HasPreloadedInterstitial() override { return inter_ == Slot::Ready; }
  void ShowInterstitial() override;
  void ShowBanner(AppLovinHorizontal h, AppLovinVertical v) override;
  void HideBanner() override { bannerShown_ = false; }
  std::vector<AdOverlay> OnScreen() const override;

  std::string rewardAmount = "10";
  std::string rewardCurrency = "coins";
  const std::string& sdkKey() const { return sdkKey_; }
  bool initialized() const { return initialized_; }
  // Every text sent so far, whether or not a receiver took it.
  const std::vector<std::string>& sent() const { return sent_; }

 private:
  enum class Slot { Empty, Loading, Ready, Showing };
  void Send(std::string text);
  void Load(Slot& slot, const char* loadedText);
  std::string sdkKey_, receiver_;
  bool initialized_ = false;
  Slot rewarded_ = Slot::Empty, inter_ = Slot::Empty;
  bool bannerShown_ = false;
  AppLovinHorizontal bannerH_ = AppLovinHorizontal::Center;
  AppLovinVertical bannerV_ = AppLovinVertical::Bottom;
  std::vector<std::string> sent_;
};

}  // namespace engine
