#pragma once
// A world with every edge of the advertising code scripted: device (reachability, toasts),
// the four ad networks, the ping, the audio, remote settings, and the shared ad state of a fresh
// run of the app.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/admob_varnok.h"
#include "ads/ads_ids_varnok.h"
#include "ads/app_controller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "ads/lovin_varnok.h"
#include "ads/rewarded_ad_payout.h"
#include "ads/show_ads_varnok.h"
#include "frontend/store.h"
#include "platform/remote_settings.h"
#include "support/ad_network_doubles.h"
#include "support/audio_double.h"
#include "support/device_double.h"
#include "support/ping_double.h"
#include "support/world_fixture.h"

namespace testsupport {

class AdsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    game::AdsIds_Varnok::ResetForNewRun();
    game::Store::ResetForNewRun();
    game::AdMob_Varnok::ResetForNewRun();
    game::AppController_Varnok::adShowing = false;
    game::Lovin_Varnok::sdkKey.clear();
    game::CheckInternetPing_Varnok::_instance = nullptr;
    game::ShowAds_Varnok::Instance = nullptr;
    device = DeviceDouble::Install(*world);
    ads = InstallAdDoubles(*world);
    pings = std::make_shared<PingDouble>();
    world->SetService<engine::PingService>(pings);
    audio = &RecordingAudio::Install();
    remote = std::make_shared<engine::JsonRemoteSettings>();
    world->SetService<engine::RemoteSettingsService>(remote);
    rewardsPaid = 0;
    game::RewardedAdPayout::Connect([this] {
      ++rewardsPaid;
      return true;
    });
  }
  void TearDown() override {
    game::RewardedAdPayout::Disconnect();
    game::AdMob_Varnok::ResetForNewRun();
    WorldTest::TearDown();
  }

  void GoOffline() { device->reachability = engine::NetworkReachability::NotReachable; }
  // The scene's probe; pings answer at once in `replyMs` unless told otherwise.
  game::CheckInternetPing_Varnok* AddProbe(std::optional<int> replyMs = 10) {
    pings->answerAtOnce = replyMs;
    return engine::GameObject::Create("Probe")->AddComponent<game::CheckInternetPing_Varnok>();
  }
  // Toast texts shown so far, oldest first.
  std::vector<std::string> Toasts() const {
    std::vector<std::string> out;
    for (auto& t : device->toasts()) out.push_back(t.text);
    return out;
  }

  std::shared_ptr<DeviceDouble> device;
  AdDoubles ads;
  std::shared_ptr<PingDouble> pings;
  RecordingAudio* audio = nullptr;
  std::shared_ptr<engine::JsonRemoteSettings> remote;
  int rewardsPaid = 0;
};

}  // namespace testsupport
