#pragma once
// Scripted ad networks: a test sets what is ready, makes chosen calls throw, and reads every call
// made, in order, from a log the four networks share ("Chartboost.HasInterstitial(Static)").
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ads/admob.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"

namespace testsupport {

struct AdCallLog {
  std::vector<std::string> calls;
  int Count(const std::string& call) const;
  bool Has(const std::string& call) const { return Count(call) > 0; }
  void Clear() { calls.clear(); }
};

// Records calls; a call whose name ("VideoNet.IsReady") or full text ("VideoNet.IsReady()") is
// in throwOn throws std::runtime_error("<full text> failed") after being recorded.
class ScriptedCalls {
 public:
  explicit ScriptedCalls(std::shared_ptr<AdCallLog> log) : log(std::move(log)) {}
  std::shared_ptr<AdCallLog> log;
  std::set<std::string> throwOn;

 protected:
  void Record(const std::string& call);
};

class ChartboostDouble : public engine::Chartboost, public ScriptedCalls {
 public:
  using ScriptedCalls::ScriptedCalls;
  std::set<std::string> cached;  // locations with an interstitial cached
  std::string appId, appSignature;

  void SetAppSettings(std::string id, std::string signature) override;
  bool HasInterstitial(std::string_view location) override;
  void CacheInterstitial(std::string_view location) override;
  void ShowInterstitial(std::string_view location) override;
};

// Handles keep only a weak link to their network, so one kept in a class-wide field past its test
// does nothing instead of reaching a freed double.
class AdMobDouble : public engine::AdMob,
                    public ScriptedCalls,
                    public std::enable_shared_from_this<AdMobDouble> {
 public:
  class Banner : public engine::AdMobBanner {
   public:
    Banner(std::weak_ptr<AdMobDouble> owner, std::string unitId, engine::AdMobSize size,
           engine::AdMobPosition position)
        : owner(std::move(owner)), unitId(std::move(unitId)), size(size), position(position) {}
    void LoadAd(const engine::AdMobRequest& request) override;
    void Hide() override;
    void Destroy() override;
    std::weak_ptr<AdMobDouble> owner;
    std::string unitId;
    engine::AdMobSize size;
    engine::AdMobPosition position;
    std::vector<engine::AdMobRequest> requests;
    bool hidden = false, destroyed = false;
  };
  class Interstitial : public engine::AdMobInterstitial {
   public:
    Interstitial(std::weak_ptr<AdMobDouble> owner, std::string unitId)
        : owner(std::move(owner)), unitId(std::move(unitId)) {}
    void LoadAd(const engine::AdMobRequest& request) override;
    bool IsLoaded() override;
    void Show() override;
    std::weak_ptr<AdMobDouble> owner;
    std::string unitId;
    std::vector<engine::AdMobRequest> requests;
    bool loaded = false;
    int shows = 0;
  };

  using ScriptedCalls::ScriptedCalls;
  // Records through the double while it lives; false once it is gone.
  bool RecordFrom(const std::string& call);
  bool fillOnLoad = false;  // interstitials report loaded as soon as they are loaded
  std::vector<std::shared_ptr<Banner>> banners;
  std::vector<std::shared_ptr<Interstitial>> interstitials;

  void Initialize(const std::string& appId) override;
  std::shared_ptr<engine::AdMobBanner> CreateBanner(const std::string& unitId,
                                                    engine::AdMobSize size,
                                                    engine::AdMobPosition position) override;
  std::shared_ptr<engine::AdMobInterstitial> CreateInterstitial(const std::string& unitId) override;
  // The interstitial created last, or null.
  Interstitial* Current() const {
    return interstitials.empty() ? nullptr : interstitials.back().get();
  }
};

class VideoNetDouble : public engine::VideoNet, public ScriptedCalls {
 public:
  using ScriptedCalls::ScriptedCalls;
  using VideoNet::IsReady;
  using VideoNet::Show;
  std::set<std::string> ready;          // placements that answer ready ("" is the default one)
  std::vector<ResultCallback> results;  // one per show, null when none was given

  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady(std::string_view placement) override;
  void Show(std::string_view placement, ResultCallback onResult) override;
  // Ends the oldest show still waiting with this result.
  void Finish(engine::VideoNetResult result);
};

class AppLovinDouble : public engine::AppLovin, public ScriptedCalls {
 public:
  using ScriptedCalls::ScriptedCalls;
  bool rewardedReady = false;
  bool interstitialReady = false;
  std::string receiver;

  void SetSdkKey(const std::string& key) override;
  void InitializeSdk() override;
  void SetEventReceiver(const std::string& objectName) override;
  void LoadRewardedVideo() override;
  bool IsRewardedVideoReady() override;
  void ShowRewardedVideo() override;
  void PreloadInterstitial() override;
  bool HasPreloadedInterstitial() override;
  void ShowInterstitial() override;
  void ShowBanner(engine::AppLovinHorizontal h, engine::AppLovinVertical v) override;
  void HideBanner() override;
  // Delivers a text at once to the registered receiver object, as AppLovin would.
  void Send(const std::string& text);
};

struct AdDoubles {
  std::shared_ptr<AdCallLog> log;
  std::shared_ptr<ChartboostDouble> chartboost;
  std::shared_ptr<AdMobDouble> admob;
  std::shared_ptr<VideoNetDouble> videonet;
  std::shared_ptr<AppLovinDouble> applovin;
};

// Installs all four doubles, sharing one call log, as the world's networks.
AdDoubles InstallAdDoubles(engine::World& world);

}  // namespace testsupport
