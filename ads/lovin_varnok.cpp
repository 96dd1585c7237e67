#include "ads/lovin_varnok.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "ads/app_controller_varnok.h"
#include "ads/rewarded_ad_payout.h"
#include "platform/audio.h"
#include "platform/device.h"

namespace game {

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
    out.push_back(text.substr(start, at - start));
  out.push_back(text.substr(start));
  return out;
}

// An approved amount: a finite, non-negative decimal number, optionally surrounded by blanks,
// and nothing else in the field ("nan", "inf" and negative amounts are not amounts).
bool IsAmount(const std::string& field) {
  const char* begin = field.data();
  const char* end = begin + field.size();
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
  if (begin < end && *begin == '+') ++begin;
  double value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return begin < end && ec == std::errc() && ptr == end && std::isfinite(value) &&
         !std::signbit(value);
}

// Offline, only what concerns loading can wait; an ad that ends must give the sound back and an
// approved video must be paid, connection or not.
bool IsLoadEvent(const std::string& ev) {
  return ev == "LOADEDINTER" || ev == "LOADFAILED";
}

}  // namespace

void Lovin_Varnok::OnStart() {
  engine::DontDestroyOnLoad(&gameObject());
  auto& applovin = engine::AppLovin::Current();
  applovin.SetSdkKey(sdkKey);
  applovin.InitializeSdk();
  applovin.LoadRewardedVideo();
  applovin.SetEventReceiver(gameObject().name);
  applovin.PreloadInterstitial();
}

void Lovin_Varnok::onAppLovinEventReceived(const std::string& ev) {
  if (engine::Device::internetReachability() == engine::NetworkReachability::NotReachable &&
      IsLoadEvent(ev))
    return;

  ActiveSceneName = engine::SceneManager::GetActiveScene();
  if (ActiveSceneName.buildIndex == MenuSceneName) count = 0;

  if (ev.find("REWARDAPPROVEDINFO") != std::string::npos) RewardApproved(ev);

  auto& applovin = engine::AppLovin::Current();
  if (ev == "VIDEOBEGAN") videoUnpaid_ = true;
  if (ev == "DISPLAYEDINTER" || ev == "VIDEOBEGAN") {
    applovin.PreloadInterstitial();
    AppController_Varnok::adShowing = false;
    engine::AudioListener::SetVolume(0);
  }
  if (ev == "HIDDENINTER" || ev == "VIDEOSTOPPED") {
    AppController_Varnok::adShowing = true;
    engine::AudioListener::SetVolume(1);
  }
  // "LOADEDINTER" needs nothing.
  if (ev == "LOADFAILED" && count < kMaxRetries) {
    ++count;
    applovin.LoadRewardedVideo();
  }
}

// "REWARDAPPROVEDINFO|amount|currency". The amount must be one but does not change what is paid:
// the store pays the pack the player picked. A video pays once, however many approvals name it.
void Lovin_Varnok::RewardApproved(const std::string& ev) {
  engine::PlayerPrefs::SetString("a", "rewarded ad is called");
  const auto fields = Split(ev, '|');
  if (fields.size() < 2 || !IsAmount(fields[1])) return;
  engine::AudioListener::SetVolume(1);
  if (fields.size() < 3 || !videoUnpaid_) return;
  videoUnpaid_ = false;
  RewardedAdPayout::Pay();
  engine::AppLovin::Current().LoadRewardedVideo();
}

}  // namespace game
