/*
 * Fills the shared ad settings in OnCreate, ahead of AdMob_Varnok::OnStart, which uses them: AdMob
 * and AppLovin get their ids through static members, while VideoNet is initialised on the spot.
 */
#include "ads/ads_ids_varnok.h"

#include "ads/admob_varnok.h"
#include "ads/lovin_varnok.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"
#include "platform/device.h"
#include "platform/remote_settings.h"

namespace game {

void AdsIds_Varnok::OnCreate() {
  using engine::RemoteSettings;
  if (engine::Device::internetReachability() != engine::NetworkReachability::NotReachable) {
    // A key without a remote value falls back to its own position, giving Chartboost, AdMob,
    // VideoNet, AppLovin. Repeats are not filtered: a remote AdPriority0 of 2 alone gives 2, 1, 2,
    // 3, so VideoNet comes up twice and Chartboost not at all.
    AdPriority0 = RemoteSettings::GetInt("AdPriority0", 0);
    AdPriority1 = RemoteSettings::GetInt("AdPriority1", 1);
    AdPriority2 = RemoteSettings::GetInt("AdPriority2", 2);
    AdPriority3 = RemoteSettings::GetInt("AdPriority3", 3);
    AdPriority4 = RemoteSettings::GetInt("AdPriority4", 4);
    CB_Promotion = RemoteSettings::GetBool("CB_promotion", false);
  } else {
    // Whatever an earlier run fetched, without a connection the run keeps the defaults.
    AdPriority0 = 0;
    AdPriority1 = 1;
    AdPriority2 = 2;
    AdPriority3 = 3;
    AdPriority4 = 4;
    CB_Promotion = false;
  }
  AdMob_Varnok::bannerPosition = bannerPosition;
  AdMob_Varnok::bannerSize = bannerSize;
  engine::VideoNet::Current().Initialize(videoNetAdsId, /*testMode=*/false);
  AdMob_Varnok::bannerID = adMobBanner;
  AdMob_Varnok::interstitialID = adMobInterstitial;
  AdMob_Varnok::appId = adAppId;
  Lovin_Varnok::sdkKey = applovinSdkKey;
}

void AdsIds_Varnok::OnValidate() {
  engine::Chartboost::Current().SetAppSettings(chartboostId, chartboostSignature);
}

// With adsCount back at 0, the next main-menu placement again shows nothing.
void AdsIds_Varnok::ResetForNewRun() {
  CB_Promotion = false;
  adsCount = 0;
  AdPriority0 = 0;
  AdPriority1 = 1;
  AdPriority2 = 2;
  AdPriority3 = 3;
  AdPriority4 = 4;
}

}  // namespace game
