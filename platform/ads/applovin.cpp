/*
 * Simulates AppLovin's rewarded video, interstitial and banner. The two full ads each have a slot
 * that goes from Empty through Loading and Ready to Showing and back, moved on by callbacks on the
 * simulator's queue. Progress is reported as texts through Send, which looks up the receiver
 * object by name on delivery. The banner is only a flag and a position, with no loading and no
 * texts.
 */
#include "platform/ads/applovin.h"

#include "platform/scene_object.h"

namespace engine {

AppLovin& AppLovin::Current() {
  return AdNetworkOrSimulator<AppLovin, AppLovinSimulator>();
}

std::shared_ptr<AppLovinSimulator> AppLovinSimulator::Install(World& world,
                                                              AdSimulatorSettings settings) {
  return InstallAdSimulator<AppLovin>(world, std::make_shared<AppLovinSimulator>(settings));
}

// Queued like every callback, so texts arrive on the frame thread in the order they were sent.
void AppLovinSimulator::Send(std::string text) {
  Schedule(0, [this, text = std::move(text)] {
    sent_.push_back(text);
    if (receiver_.empty()) return;
    GameObject* target = World::Get().Find(receiver_);
    if (!target) return;
    // Collected before any call, since a handler may change the target's component list while it
    // would still be walked. The second loop casts again and skips a reference that has become
    // null.
    std::vector<Ref<Component>> receivers;
    for (auto& c : target->components())
      if (c->IsAlive() && dynamic_cast<AppLovinEventReceiver*>(c.get()))
        receivers.emplace_back(c.get());
    for (auto& c : receivers)
      if (auto* r = dynamic_cast<AppLovinEventReceiver*>(c.get())) r->onAppLovinEventReceived(text);
  });
}

void AppLovinSimulator::Load(Slot& slot, const char* loadedText) {
  if (!initialized_ || slot == Slot::Loading || slot == Slot::Ready || slot == Slot::Showing)
    return;
  slot = Slot::Loading;
  // The slot is used after Load returns, so the reference must be to a member such as rewarded_ or
  // inter_.
  Schedule(settings_.fillSeconds, [this, &slot, loadedText] {
    if (slot != Slot::Loading) return;
    if (DrawFill()) {
      slot = Slot::Ready;
      // Queued from inside a poll, the text arrives on the next one, so the slot is Ready slightly
      // before the receiver hears of it. A null text makes a successful load silent, as for
      // rewarded videos.
      if (loadedText) Send(loadedText);
    } else {
      slot = Slot::Empty;
      Send("LOADFAILED");
    }
  });
}

void AppLovinSimulator::LoadRewardedVideo() {
  Load(rewarded_, nullptr);
}

void AppLovinSimulator::PreloadInterstitial() {
  Load(inter_, "LOADEDINTER");
}

void AppLovinSimulator::ShowRewardedVideo() {
  if (rewarded_ != Slot::Ready) return;
  rewarded_ = Slot::Showing;
  Send("DISPLAYEDINTER");
  Send("VIDEOBEGAN");
  Schedule(settings_.showSeconds, [this] {
    // Emptied before the texts are delivered, so a handler can request the next video at once.
    rewarded_ = Slot::Empty;
    Send("VIDEOSTOPPED");
    Send("REWARDAPPROVEDINFO|" + rewardAmount + "|" + rewardCurrency);
    Send("HIDDENINTER");
  });
}

void AppLovinSimulator::ShowInterstitial() {
  if (inter_ != Slot::Ready) return;
  inter_ = Slot::Showing;
  Send("DISPLAYEDINTER");
  Schedule(settings_.showSeconds, [this] {
    inter_ = Slot::Empty;
    Send("HIDDENINTER");
  });
}

void AppLovinSimulator::ShowBanner(AppLovinHorizontal h, AppLovinVertical v) {
  bannerShown_ = true;
  bannerH_ = h;
  bannerV_ = v;
}

std::vector<AdOverlay> AppLovinSimulator::OnScreen() const {
  std::vector<AdOverlay> out;
  if (inter_ == Slot::Showing) out.push_back({"AppLovin", "Interstitial"});
  if (rewarded_ == Slot::Showing) out.push_back({"AppLovin", "Rewarded video"});
  if (bannerShown_) {
    // Indexed by enum value, so the names must keep the enumerators' order; the initial position
    // reads "bottom centre".
    static const char* kH[] = {"left", "centre", "right"};
    static const char* kV[] = {"top", "centre", "bottom"};
    out.push_back({"AppLovin", std::string("Banner at ") + kV[static_cast<int>(bannerV_)] + " " +
                                   kH[static_cast<int>(bannerH_)]});
  }
  return out;
}

}  // namespace engine
