/*
 * Simulates AdMob banners and interstitials in process, with their results timed on the
 * AdSimulator queue. The game gets a handle from a Create method, and LoadAd schedules a fill draw
 * whose outcome is raised as an event by a later Poll. Handles reach the simulator through a weak
 * pointer, while the simulator owns undestroyed banners in banners_ and interstitials on screen in
 * showing_, the two lists OnScreen reads. The simulator itself must be owned by a shared_ptr, or
 * the weak pointers it hands out are empty.
 */
#include "platform/ads/admob.h"

#include <algorithm>

namespace engine {

namespace {
constexpr const char* kNoFill = "No fill";

std::string PositionName(AdMobPosition p) {
  switch (p) {
    case AdMobPosition::Top:
      return "top";
    case AdMobPosition::Bottom:
      return "bottom";
    case AdMobPosition::TopLeft:
      return "top left";
    case AdMobPosition::TopRight:
      return "top right";
    case AdMobPosition::BottomLeft:
      return "bottom left";
    case AdMobPosition::BottomRight:
      return "bottom right";
    case AdMobPosition::Center:
      return "centre";
  }
  return "?";
}
}  // namespace

// Handles may outlive the simulator (the game keeps them in class-wide fields); once it is gone
// they do nothing.
class AdMobSimulator::Banner : public AdMobBanner, public std::enable_shared_from_this<Banner> {
 public:
  Banner(std::weak_ptr<AdMobSimulator> sim, std::string unitId, AdMobSize size,
         AdMobPosition position)
      : sim_(std::move(sim)), unitId(std::move(unitId)), size(size), position(position) {}

  void LoadAd(const AdMobRequest&) override {
    auto sim = sim_.lock();
    if (!sim || destroyed) return;
    // Each load outdates the ones before it. After two quick calls the first callback holds 1
    // while loadSerial_ is 2, so it returns and only the second reports a result.
    const int serial = ++loadSerial_;
    std::weak_ptr<Banner> weak = weak_from_this();
    // The simulator's own queue stores this callback, so capturing a shared_ptr to it would make
    // the simulator keep itself alive; hence the raw pointer.
    sim->Schedule(sim->settings_.fillSeconds, [sim = sim.get(), weak, serial] {
      auto self = weak.lock();
      if (!self || self->destroyed || serial != self->loadSerial_) return;
      if (sim->DrawFill()) {
        self->loaded = true;
        self->OnAdLoaded.Raise();
      } else {
        self->OnAdFailedToLoad.Raise(kNoFill);
      }
    });
  }
  void Hide() override { hidden = true; }
  void Destroy() override {
    // Set before the banner leaves the list, so a pending load or click callback stays silent even
    // if the game still holds the handle.
    destroyed = true;
    if (auto sim = sim_.lock())
      std::erase_if(sim->banners_, [this](const auto& b) { return b.get() == this; });
  }

  std::weak_ptr<AdMobSimulator> sim_;
  std::string unitId;
  AdMobSize size;
  AdMobPosition position;
  bool loaded = false, hidden = false, destroyed = false;

 private:
  int loadSerial_ = 0;
};

class AdMobSimulator::Interstitial : public AdMobInterstitial,
                                     public std::enable_shared_from_this<Interstitial> {
 public:
  Interstitial(std::weak_ptr<AdMobSimulator> sim, std::string unitId)
      : sim_(std::move(sim)), unitId(std::move(unitId)) {}

  void LoadAd(const AdMobRequest&) override {
    auto sim = sim_.lock();
    if (!sim) return;
    // A new request gives up the ad already loaded: IsLoaded is false until this request fills. A
    // banner, by contrast, stays loaded during a reload.
    loaded = false;
    const int serial = ++loadSerial_;
    std::weak_ptr<Interstitial> weak = weak_from_this();
    sim->Schedule(sim->settings_.fillSeconds, [sim = sim.get(), weak, serial] {
      auto self = weak.lock();
      if (!self || serial != self->loadSerial_) return;
      if (sim->DrawFill()) {
        self->loaded = true;
        self->OnAdLoaded.Raise();
      } else {
        self->OnAdFailedToLoad.Raise(kNoFill);
      }
    });
  }
  bool IsLoaded() override { return loaded; }
  void Show() override {
    auto sim = sim_.lock();
    // Both flags are needed, because LoadAd can fill again while the previous ad is still on
    // screen.
    if (!sim || !loaded || onScreen) return;
    loaded = false;
    onScreen = true;
    // The strong reference in showing_ and in the callbacks keeps the ad alive until OnAdClosed is
    // raised, even if the game drops its handle.
    auto self = shared_from_this();
    sim->showing_.push_back(self);
    sim->Schedule(0, [self] { self->OnAdOpening.Raise(); });
    sim->Schedule(sim->settings_.showSeconds, [sim = sim.get(), self] {
      // Cleared before the event, so an OnAdClosed handler sees the ad off screen and can show it
      // again if a new load has filled.
      self->onScreen = false;
      std::erase(sim->showing_, self);
      self->OnAdClosed.Raise();
    });
  }

  std::weak_ptr<AdMobSimulator> sim_;
  std::string unitId;
  bool loaded = false, onScreen = false;

 private:
  int loadSerial_ = 0;
};

AdMob& AdMob::Current() {
  return AdNetworkOrSimulator<AdMob, AdMobSimulator>();
}

std::shared_ptr<AdMobSimulator> AdMobSimulator::Install(World& world,
                                                        AdSimulatorSettings settings) {
  return InstallAdSimulator<AdMob>(world, std::make_shared<AdMobSimulator>(settings));
}

void AdMobSimulator::Initialize(const std::string& appId) {
  appId_ = appId;
  ++initializations_;
}

std::shared_ptr<AdMobBanner> AdMobSimulator::CreateBanner(const std::string& unitId, AdMobSize size,
                                                          AdMobPosition position) {
  auto b = std::make_shared<Banner>(weak_from_this(), unitId, size, position);
  banners_.push_back(b);
  return b;
}

std::shared_ptr<AdMobInterstitial> AdMobSimulator::CreateInterstitial(const std::string& unitId) {
  // Not stored here: if the caller drops the handle before the fill, the pending load finds
  // nothing and ends quietly.
  return std::make_shared<Interstitial>(weak_from_this(), unitId);
}

bool AdMobSimulator::ClickBanner() {
  for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
    // A copy of the pointer, because a handler may call Destroy, which erases the entry from
    // banners_ and invalidates the iterator.
    auto b = *it;
    if (!b->loaded || b->hidden) continue;
    b->OnAdOpening.Raise();
    b->OnAdLeavingApplication.Raise();
    Schedule(settings_.showSeconds, [b] {
      if (!b->destroyed) b->OnAdClosed.Raise();
    });
    return true;
  }
  return false;
}

std::vector<AdOverlay> AdMobSimulator::OnScreen() const {
  std::vector<AdOverlay> out;
  for (auto& b : banners_)
    if (b->loaded && !b->hidden) out.push_back({"AdMob", "Banner at " + PositionName(b->position)});
  for (auto& i : showing_) out.push_back({"AdMob", "Interstitial " + i->unitId});
  return out;
}

}  // namespace engine
