// The advertising code against the local network simulators, as the game runs by default: ads
// fill after a delay, a shown one stays on screen for a while, and the frame loop goes on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/admob_varnok.h"
#include "ads/ads_ids_varnok.h"
#include "ads/adscaller_varnok.h"
#include "ads/app_controller_varnok.h"
#include "ads/check_internet_ping_varnok.h"
#include "ads/lovin_varnok.h"
#include "ads/rewarded_ad_payout.h"
#include "ads/show_ads_varnok.h"
#include "frontend/data_varnok.h"
#include "frontend/store.h"
#include "platform/ads/ad_overlays.h"
#include "platform/ads/admob.h"
#include "platform/ads/applovin.h"
#include "platform/ads/chartboost.h"
#include "platform/ads/videonet.h"
#include "platform/audio.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/ping_double.h"
#include "support/world_fixture.h"

namespace {

using engine::AdSimulatorSettings;
using game::Adscaller_Varnok;

constexpr AdSimulatorSettings kFills{.fillSeconds = 0.5, .fillRate = 1.0, .showSeconds = 2.0};
constexpr AdSimulatorSettings kNeverFills{.fillSeconds = 0.5, .fillRate = 0.0, .showSeconds = 2.0};

class SimulatedNetworksTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    game::AdsIds_Varnok::ResetForNewRun();
    game::AdMob_Varnok::ResetForNewRun();
    game::CheckInternetPing_Varnok::_instance = nullptr;
    auto pings = std::make_shared<testsupport::PingDouble>();
    pings->answerAtOnce = 8;
    world->SetService<engine::PingService>(pings);
    audio = &testsupport::RecordingAudio::Install();
  }
  void TearDown() override {
    game::AdMob_Varnok::ResetForNewRun();
    WorldTest::TearDown();
  }

  // The start-up scene: configuration, AdMob wrapper, AppLovin handler, probe, and a hidden
  // mission-end panel; then long enough for the networks to fill.
  Adscaller_Varnok* StartUp(AdSimulatorSettings admob, AdSimulatorSettings videonet) {
    engine::ChartboostSimulator::Install(*world, kFills);
    engine::AdMobSimulator::Install(*world, admob);
    engine::VideoNetSimulator::Install(*world, videonet);
    engine::AppLovinSimulator::Install(*world, kFills);
    auto* configObject = engine::GameObject::Create("AdsIds");
    configObject->SetActive(false);  // its settings are in place before it is created
    auto* config = configObject->AddComponent<game::AdsIds_Varnok>();
    config->adAppId = "app";
    config->adMobBanner = "banner";
    config->adMobInterstitial = "inter";
    config->applovinSdkKey = "key";
    config->videoNetAdsId = "game";
    configObject->SetActive(true);
    engine::GameObject::Create("AdMob")->AddComponent<game::AdMob_Varnok>();
    engine::GameObject::Create("AppLovin")->AddComponent<game::Lovin_Varnok>();
    engine::GameObject::Create("Probe")->AddComponent<game::CheckInternetPing_Varnok>();
    auto* panel = engine::GameObject::Create("MissionEnd");
    panel->SetActive(false);
    auto* placement = panel->AddComponent<Adscaller_Varnok>();
    placement->adLocation = game::AdLocation::GameEnd;
    RunSeconds(1);
    return placement;
  }
  // Interstitials and videos on screen (the AdMob banner stays up throughout).
  std::vector<std::string> FullScreenAds() const {
    std::vector<std::string> out;
    for (auto& o : engine::AdOverlaysOnScreen(*world))
      if (o.text.rfind("Banner", 0) != 0) out.push_back(o.network + ": " + o.text);
    return out;
  }
  void ExpectTheGameGoesOn() {
    const long frames = world->frameCount();
    const double time = world->time();
    RunFrames(30);
    EXPECT_EQ(world->frameCount(), frames + 30);
    EXPECT_GT(world->time(), time);
    EXPECT_EQ(world->timeScale(), 1.0f);
  }

  testsupport::RecordingAudio* audio = nullptr;
};

TEST_F(SimulatedNetworksTest, MissionEndWithTheDefaultOrderShowsTheAdMobInterstitial) {
  auto* placement = StartUp(kFills, kFills);
  ASSERT_TRUE(Logged("HandleInterstitialLoaded event received."));
  placement->gameObject().SetActive(true);
  EXPECT_EQ(FullScreenAds(), std::vector<std::string>{"AdMob: Interstitial inter"});
  EXPECT_EQ(placement->count, 0);

  RunFrames(1);
  EXPECT_TRUE(Logged("HandleInterstitialOpened event received"));
  RunSeconds(2.1);
  EXPECT_TRUE(FullScreenAds().empty());
  EXPECT_TRUE(Logged("HandleInterstitialClosed event received"));
  ExpectTheGameGoesOn();
  // The next one is loading again, so the next mission end has an ad too.
  EXPECT_TRUE(game::AdMob_Varnok::IsInterstitialReady());
}

TEST_F(SimulatedNetworksTest, WithAdMobAndVideoNetEmptyAppLovinShowsAndMutesTheGameMeanwhile) {
  auto* placement = StartUp(kNeverFills, kNeverFills);
  ASSERT_TRUE(Logged("HandleInterstitialFailedToLoad event received with message: No fill"));
  engine::AudioListener::SetVolume(0.6f);
  placement->gameObject().SetActive(true);
  EXPECT_EQ(FullScreenAds(), std::vector<std::string>{"AppLovin: Interstitial"});
  EXPECT_EQ(placement->count, 0);

  RunFrames(1);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  EXPECT_FALSE(game::AppController_Varnok::adShowing);
  RunSeconds(2.1);
  EXPECT_TRUE(FullScreenAds().empty());
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  EXPECT_TRUE(game::AppController_Varnok::adShowing);
  ExpectTheGameGoesOn();
}

TEST_F(SimulatedNetworksTest, AnAppLovinRewardedVideoPaysThePickedPackWhenApproved) {
  game::RewardedAdPayout::Disconnect();  // the store's reward bridge
  StartUp(kFills, kFills);
  engine::GameObject::Create("Data")->AddComponent<game::Data_Varnok>();
  auto* store = engine::GameObject::Create("Store")->AddComponent<game::Store>();
  auto* facade = engine::GameObject::Create("Ads")->AddComponent<game::ShowAds_Varnok>();
  RunFrames(1);
  const int coins = game::PlayerPrefsHandler::Coins();
  store->RewardCoinPack1();  // picks the 500-coin pack and asks for a video: AppLovin's
  RunSeconds(2.1);           // it ends and is approved
  EXPECT_EQ(game::PlayerPrefsHandler::Coins(), coins + 500);
  RunSeconds(0.6);  // the next rewarded video has filled
  facade->ShowRewardedAd();
  EXPECT_EQ(FullScreenAds(), std::vector<std::string>{"AppLovin: Rewarded video"});
  RunFrames(1);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  RunSeconds(2.1);
  EXPECT_TRUE(FullScreenAds().empty());
  EXPECT_EQ(game::PlayerPrefsHandler::Coins(), coins + 1000);
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  ExpectTheGameGoesOn();
}

}  // namespace
