/*
 * Places an ad once a panel is enabled and the connectivity probe has answered. OnEnable hands the
 * verdict to InternetResponce, which goes to AdsCall when it is good and straight to the AdMob
 * step when it is not. AdsCall uses a direct placement for the main menu, selection and pause, and
 * the waterfall for the mission end. There AdSequence picks a network by count, AdCallMnager runs
 * its step, and StepFailed leads back to AdSequence with the next position.
 */
#include "ads/adscaller_varnok.h"

#include <exception>
#include <functional>

#include "ads/ad_vocabulary.h"
#include "ads/admob_varnok.h"
#include "ads/ads_ids_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"
#include "platform/device.h"

namespace game {

using engine::Debug;

void Adscaller_Varnok::OnEnable() {
  if (engine::Device::internetReachability() == engine::NetworkReachability::NotReachable) return;
  auto* probe = CheckInternetPing_Varnok::_instance.get();
  if (!probe) {
    Debug::LogError("Adscaller_Varnok: no connectivity probe in the scene; no ad placed");
    return;
  }
  // A disabled panel still gets its verdict; a destroyed one does not.
  engine::Ref<Adscaller_Varnok> self(this);
  // The probe drops a request while an earlier one is running, so an enabling in that time gets no
  // verdict and no ad.
  probe->CheckInternetConnection([self](bool verdict, std::shared_ptr<engine::Ping> ping) {
    if (auto* s = self.get()) s->InternetResponce(verdict, std::move(ping));
  });
}

void Adscaller_Varnok::InternetResponce(bool verdict, std::shared_ptr<engine::Ping>) {
  // The pause placement belongs to the pause screen. A verdict that comes after the player has
  // resumed would freeze a running game with no panel to resume from, or cover it with an ad.
  if (adLocation == AdLocation::Pause && !isActiveAndEnabled()) return;
  // A bad verdict skips the location's rule and the adsCount bookkeeping. If AdMob has nothing
  // ready, its step still moves the waterfall on from the current count, so another network may
  // show the ad.
  if (verdict)
    AdsCall(adLocation);
  else
    AdmobInterstitail();
}

void Adscaller_Varnok::AdsCall(AdLocation location) {
  switch (location) {
    case AdLocation::MainMenu:
      isMainMenuEnd = true;
      isGameLoopEnd = false;
      isStatic = false;
      // The first main-menu placement of a run, with nothing before it, shows nothing.
      if (AdsIds_Varnok::adsCount >= 1)
        ShowMainMenuAd();
      else
        AdsIds_Varnok::adsCount = 1;
      break;
    case AdLocation::Selection:
      // Counted before the ad, so a main-menu placement after a selection is no longer the first
      // and may show one.
      ++AdsIds_Varnok::adsCount;
      ShowSelectionAd();
      break;
    case AdLocation::Pause:
      isStatic = true;
      isMainMenuEnd = false;
      isGameLoopEnd = false;
      ShowPauseAd();
      // ShowPauseAd catches std::exception, so the game is stopped here even when a network fails
      // that way.
      engine::Time::SetTimeScale(0);
      break;
    case AdLocation::GameEnd:
      engine::PlayerPrefs::SetInt("AdsShow", 1);
      // The flags must be set before AdSequence, because AdCallMnager picks the Chartboost
      // location from them.
      isGameLoopEnd = true;
      isMainMenuEnd = false;
      isStatic = false;
      AdSequence();
      ++AdsIds_Varnok::adsCount;
      break;
  }
}

// ---- Direct placements

void Adscaller_Varnok::ShowMainMenuAd() {
  try {
    auto& cb = engine::Chartboost::Current();
    const bool gate = AdsIds_Varnok::CB_Promotion;
    if (gate && cb.HasInterstitial(CBLocation::MainMenuEnd)) {
      cb.ShowInterstitial(CBLocation::MainMenuEnd);
      return;
    }
    // Prepares a Chartboost ad for a later placement, while AdMob is tried for this one.
    if (gate) cb.CacheInterstitial(CBLocation::MainMenuEnd);
    if (AdMob_Varnok::IsInterstitialReady()) AdMob_Varnok::ShowInterstitial();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
}

void Adscaller_Varnok::ShowSelectionAd() {
  try {
    auto& cb = engine::Chartboost::Current();
    const bool gate = AdsIds_Varnok::CB_Promotion;
    if (gate && cb.HasInterstitial(CBLocation::Static)) {
      cb.ShowInterstitial(CBLocation::Static);
      return;
    }
    if (gate) cb.CacheInterstitial(CBLocation::MainMenuEnd);  // the main-menu place, not "Static"
    if (AdMob_Varnok::IsInterstitialReady()) AdMob_Varnok::ShowInterstitial();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
}

// Tries VideoNet, then AppLovin, then AdMob. AppLovin is told to preload when neither it nor
// VideoNet had an ad; that preload serves a later call, since AdMob is tried at once.
void Adscaller_Varnok::PauseOrGameEndFallback() {
  auto& videonet = engine::VideoNet::Current();
  auto& applovin = engine::AppLovin::Current();
  if (videonet.IsReady(VideoNetPlacement::Default)) {
    videonet.Show(VideoNetPlacement::Default, nullptr);
  } else if (applovin.HasPreloadedInterstitial()) {
    applovin.ShowInterstitial();
  } else {
    applovin.PreloadInterstitial();
    if (AdMob_Varnok::IsInterstitialReady()) AdMob_Varnok::ShowInterstitial();
  }
}

void Adscaller_Varnok::ShowPauseAd() {
  try {
    PauseOrGameEndFallback();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
}

void Adscaller_Varnok::ShowGameEndAd() {
  try {
    auto& cb = engine::Chartboost::Current();
    const bool gate = AdsIds_Varnok::CB_Promotion;
    if (gate && cb.HasInterstitial(CBLocation::GameLoopEnd)) {
      cb.ShowInterstitial(CBLocation::GameLoopEnd);
      return;
    }
    if (gate) cb.CacheInterstitial(CBLocation::GameLoopEnd);
    PauseOrGameEndFallback();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  }
}

// ---- Waterfall

void Adscaller_Varnok::AdSequence() {
  try {
    // With the default order and CB_Promotion off, count 0 picks Chartboost, which fails and makes
    // count 1; AdMob is then asked, and if it shows an ad, count returns to 0. If all four
    // networks are empty, count ends at 4 and later calls do nothing here.
    switch (count) {
      case 0:
        AdCallMnager(AdsIds_Varnok::AdPriority0);
        break;
      case 1:
        AdCallMnager(AdsIds_Varnok::AdPriority1);
        break;
      case 2:
        AdCallMnager(AdsIds_Varnok::AdPriority2);
        break;
      case 3:
        AdCallMnager(AdsIds_Varnok::AdPriority3);
        break;
      default:
        break;  // run out (or nonsense): nothing until a step succeeds again
    }
  } catch (const std::exception& e) {
    Debug::LogError(e.what());
  }
}

void Adscaller_Varnok::AdCallMnager(int adnum) {
  try {
    switch (adnum) {
      case AdNetworkNumber::Chartboost:
        // Only the mission-end and pause places have a Chartboost step; elsewhere the
        // waterfall ends here.
        if (isGameLoopEnd)
          ChartBoostInterstitalGameLoopEnd();
        else if (isStatic)
          ChartBoostInterstitalStatic();
        break;
      case AdNetworkNumber::AdMob:
        AdmobInterstitail();
        break;
      case AdNetworkNumber::VideoNet:
        VideoNetInterstitail();
        break;
      case AdNetworkNumber::AppLovin:
        ApplovinInterstial();
        break;
      default:
        break;  // names no network: the waterfall ends
    }
  } catch (const std::exception& e) {
    Debug::LogError(e.what());
  }
}

// AdSequence is called from inside the failing step, so the calls nest. Starting at count 0 that
// makes at most four nested calls, the last of which finds count 4 and tries nothing.
void Adscaller_Varnok::StepFailed() {
  if (count > 3) return;
  ++count;
  AdSequence();
}

void Adscaller_Varnok::ChartBoostStep(const std::string& location) {
  auto& cb = engine::Chartboost::Current();
  // With CB_Promotion off, Chartboost counts as empty and is not even asked. In the waterfall, an
  // exception here is caught by AdCallMnager and leaves count as it was.
  if (AdsIds_Varnok::CB_Promotion && cb.HasInterstitial(location)) {
    cb.ShowInterstitial(location);
    count = 0;
  } else {
    StepFailed();
  }
}

void Adscaller_Varnok::ChartBoostInterstitalGameLoopEnd() {
  ChartBoostStep(CBLocation::GameLoopEnd);
}
void Adscaller_Varnok::ChartBoostInterstitalStatic() {
  ChartBoostStep(CBLocation::Static);
}
void Adscaller_Varnok::ChartBoostInterstitalMainMenuEnd() {
  ChartBoostStep(CBLocation::MainMenuEnd);
}
void Adscaller_Varnok::ChartBoostInterstitalMainMenuStart() {
  ChartBoostStep(CBLocation::MainMenuStart);
}

// The AdMob, VideoNet and AppLovin steps log a network's exception and end there, without
// moving the waterfall on.
void Adscaller_Varnok::GuardedStep(const std::function<bool()>& tryShow) {
  bool shown = false;
  try {
    shown = tryShow();
  } catch (const std::exception& e) {
    Debug::LogError(e.what());
    // count keeps its value, so the next AdSequence starts from the same position.
    return;
  }
  if (shown)
    count = 0;
  else
    StepFailed();
}

void Adscaller_Varnok::AdmobInterstitail() {
  GuardedStep([] {
    bool ready = AdMob_Varnok::IsInterstitialReady();  // a no has already asked for a new one
    if (ready) AdMob_Varnok::ShowInterstitial();
    return ready;
  });
}

void Adscaller_Varnok::VideoNetInterstitail() {
  GuardedStep([] {
    auto& videonet = engine::VideoNet::Current();
    bool ready = videonet.IsReady(VideoNetPlacement::Default);
    if (ready) videonet.Show(VideoNetPlacement::Default, nullptr);
    return ready;
  });
}

void Adscaller_Varnok::ApplovinInterstial() {
  GuardedStep([] {
    auto& applovin = engine::AppLovin::Current();
    bool ready = applovin.HasPreloadedInterstitial();
    // A preload started here is not waited for: ready stays false, so the waterfall moves on and
    // the ad can serve a later step.
    if (ready)
      applovin.ShowInterstitial();
    else
      applovin.PreloadInterstitial();
    return ready;
  });
}

}  // namespace game
