/*
 * Checks how creating the advertising configuration turns its fields and the remote settings into
 * the static state that other ad classes read: network order, Chartboost gate and network ids.
 * CreateConfig fills a component on an inactive object and then activates it, which is when the
 * values are taken over, so a test arranges remote settings and connection before that call and
 * reads the statics after it. Two tests follow the result into a placement; the others cover
 * screen scaling, bulk switches and the timed loading overlay.
 */
#include "ads/ads_ids_varnok.h"

#include <gtest/gtest.h>

#include <array>

#include "ads/adscaller_varnok.h"
#include "ads/app_controller_varnok.h"
#include "ads_fixture.h"
#include "platform/physics.h"

namespace {

using game::AdsIds_Varnok;

std::array<int, 5> Order() {
  return {AdsIds_Varnok::AdPriority0, AdsIds_Varnok::AdPriority1, AdsIds_Varnok::AdPriority2,
          AdsIds_Varnok::AdPriority3, AdsIds_Varnok::AdPriority4};
}

class AdsIdsTest : public testsupport::AdsTest {
 protected:
  AdsIds_Varnok* CreateConfig() {
    auto* obj = engine::GameObject::Create("AdsIds");
    // Inactive first, because adding the component to an active object would run its creation step
    // before the fields below are set.
    obj->SetActive(false);
    auto* c = obj->AddComponent<AdsIds_Varnok>();
    c->bannerPosition = game::BannerPosition::TopRight;
    c->bannerSize = game::BannerSize::Leaderboard;
    c->chartboostId = "cb-id";
    c->chartboostSignature = "cb-sig";
    c->adAppId = "admob-app";
    c->adMobBanner = "admob-banner";
    c->adMobInterstitial = "admob-inter";
    c->applovinSdkKey = "applovin-key";
    c->videoNetAdsId = "videonet-game";
    obj->SetActive(true);  // created now
    return c;
  }
};

TEST_F(AdsIdsTest, WithoutAConnectionTheOrderIsTheDefaultWhateverRemoteSettingsHold) {
  remote->Load(R"({"AdPriority0": 3, "AdPriority1": 2, "AdPriority2": 1, "AdPriority3": 0,
                   "AdPriority4": 9, "CB_promotion": true})");
  // The defaults expected below can only appear if the offline path writes them; leaving the
  // statics alone would keep this 7.
  AdsIds_Varnok::AdPriority0 = 7;  // as an earlier configuration left it
  AdsIds_Varnok::CB_Promotion = true;
  GoOffline();
  CreateConfig();
  EXPECT_EQ(Order(), (std::array{0, 1, 2, 3, 4}));
  EXPECT_FALSE(AdsIds_Varnok::CB_Promotion);

  // The connection coming back later changes nothing: Chartboost stays gated for the run.
  device->reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
  // An ad is on offer and the probe answers at once, so the missing Chartboost calls come from the
  // gate.
  ads.chartboost->cached = {"GameLoopEnd"};
  AddProbe();
  auto* p = engine::GameObject::Create("End")->AddComponent<game::Adscaller_Varnok>();
  p->AdsCall(game::AdLocation::GameEnd);
  EXPECT_FALSE(ads.log->Has("Chartboost.HasInterstitial(GameLoopEnd)"));
  EXPECT_FALSE(ads.log->Has("Chartboost.ShowInterstitial(GameLoopEnd)"));
}

TEST_F(AdsIdsTest, RemoteValuesWithDefaultsForWhatIsMissing) {
  struct Row {
    const char* document;
    std::array<int, 5> order;
    bool cbPromotion;
  } rows[] = {
      {R"({"AdPriority0": 3})", {3, 1, 2, 3, 4}, false},
      {R"({"AdPriority1": 4, "CB_promotion": true})", {0, 4, 2, 3, 4}, true},
      {R"({"AdPriority4": 0, "CB_promotion": 1})", {0, 1, 2, 3, 0}, false},
      {R"({"AdPriority0": "3", "AdPriority2": 2.5})", {0, 1, 2, 3, 4}, false},
      {R"({})", {0, 1, 2, 3, 4}, false},
  };
  // Each pass rewrites the order and the flag, so nothing leaks between rows: AdPriority0 is 3
  // after the first and back to 0 after the second. Values of the wrong type count as missing: the
  // string "3", the fraction 2.5 and the number 1 for the flag all give the default.
  for (auto& r : rows) {
    SCOPED_TRACE(r.document);
    remote->Load(r.document);
    CreateConfig();
    EXPECT_EQ(Order(), r.order);
    EXPECT_EQ(AdsIds_Varnok::CB_Promotion, r.cbPromotion);
  }

  // Read only when a configuration is created.
  remote->Load(R"({"AdPriority0": 2})");
  EXPECT_EQ(AdsIds_Varnok::AdPriority0, 0);
}

TEST_F(AdsIdsTest, TheRemoteOrderIsTheOrderAMissionEndTriesWithNothingReady) {
  struct Row {
    const char* document;
    std::vector<std::string> tried;
  } rows[] = {
      {R"({"AdPriority0": 3})", {"AppLovin", "AdMob", "VideoNet", "AppLovin"}},
      // The fifth value is read but no step consults it. (Chartboost, gated, asks nothing.)
      {R"({"AdPriority4": 1})", {"AdMob", "VideoNet", "AppLovin"}},
  };
  AddProbe();
  for (auto& r : rows) {
    SCOPED_TRACE(r.document);
    remote->Load(r.document);
    CreateConfig();
    auto* p = engine::GameObject::Create("End")->AddComponent<game::Adscaller_Varnok>();
    // Adding the component to an active object may already place an ad; clearing here limits the
    // record to the call below.
    ads.log->Clear();
    p->AdsCall(game::AdLocation::GameEnd);
    std::vector<std::string> tried;
    // Reduces the log to one entry per attempt by picking, for each network, a call it makes once
    // when it fails, and keeps the part before the first dot as the name.
    for (auto& c : ads.log->calls)
      // A failed AdMob check always asks for a new interstitial, once per attempt.
      if (c == "AppLovin.HasPreloadedInterstitial()" ||
          c == "AdMob.CreateInterstitial(admob-inter)" || c == "VideoNet.IsReady()")
        tried.push_back(c.substr(0, c.find('.')));
    EXPECT_EQ(tried, r.tried);
    // Four failures in both rows. In the second only three are visible in the log, because the
    // gated Chartboost step fails without a call.
    EXPECT_EQ(p->count, 4);
  }
}

TEST_F(AdsIdsTest, StartUpHandsEachNetworkItsIdsAndChartboostOnlyByEditing) {
  CreateConfig();
  EXPECT_EQ(game::AdMob_Varnok::bannerPosition, game::BannerPosition::TopRight);
  EXPECT_EQ(game::AdMob_Varnok::bannerSize, game::BannerSize::Leaderboard);
  EXPECT_EQ(game::AdMob_Varnok::bannerID, "admob-banner");
  EXPECT_EQ(game::AdMob_Varnok::interstitialID, "admob-inter");
  EXPECT_EQ(game::AdMob_Varnok::appId, "admob-app");
  EXPECT_EQ(game::Lovin_Varnok::sdkKey, "applovin-key");
  // Only VideoNet is initialized at this point; for AdMob and AppLovin the ids are merely stored
  // in statics.
  EXPECT_EQ(ads.log->calls, std::vector<std::string>{"VideoNet.Initialize(videonet-game,live)"});

  auto* c = CreateConfig();
  c->chartboostId = "edited-id";
  c->OnValidate();
  EXPECT_EQ(ads.chartboost->appId, "edited-id");
  EXPECT_EQ(ads.chartboost->appSignature, "cb-sig");
}

TEST_F(AdsIdsTest, ScreenScalingAgainstTheReferenceScreenRoundTrips) {
  using game::AppController_Varnok;
  // Against the reference of 1280 by 720 the factor is 1920 / 1280 = 1.5, and likewise 1080 / 720
  // = 1.5.
  device->SetScreenSize(1920, 1080);
  EXPECT_FLOAT_EQ(AppController_Varnok::getMWidth(1280), 1920);
  EXPECT_FLOAT_EQ(AppController_Varnok::getRWidth(1920), 1280);
  EXPECT_FLOAT_EQ(AppController_Varnok::getMHeight(720), 1080);
  EXPECT_FLOAT_EQ(AppController_Varnok::getRHeight(1080), 720);
  for (float v : {0.0f, 1.0f, 37.5f, 640.0f, 1279.0f})
    EXPECT_NEAR(AppController_Varnok::getRWidth(AppController_Varnok::getMWidth(v)), v, 1e-3f);
  // Width and height scale separately: 800 / 1280 = 0.625 turns 640 into 400, while 480 / 720 =
  // 2/3 turns 360 into 240.
  device->SetScreenSize(800, 480);
  EXPECT_FLOAT_EQ(AppController_Varnok::getMWidth(640), 400);
  EXPECT_FLOAT_EQ(AppController_Varnok::getMHeight(360), 240);
}

TEST_F(AdsIdsTest, ButtonAndColliderSwitchesSkipWhatIsMissing) {
  auto* a = engine::GameObject::Create("a");
  auto* b = engine::GameObject::Create("b");
  auto* box = b->AddComponent<engine::BoxCollider>();
  game::AppController_Varnok::ButtonsOff({a, nullptr, b}, false);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
  game::AppController_Varnok::ButtonsOff({a, b}, true);
  // Object a has no collider and the last entry is null; both are passed over and b's box is still
  // switched.
  game::AppController_Varnok::CollidersOff({a, b, nullptr}, false);
  EXPECT_FALSE(box->enabled());
  game::AppController_Varnok::CollidersOff({b}, true);
  EXPECT_TRUE(box->enabled());
}

TEST_F(AdsIdsTest, LoadingOverlayIsGoneAFixedTimeAfterEachEnabling) {
  auto overlay = [] {
    auto* o = engine::GameObject::Create("Loading");
    o->AddComponent<game::DestroyAdsLoadPannel>();
    return engine::Ref<engine::GameObject>(o);
  };
  // A step that adds up exactly, so frame k ends at k / 64 s: 0.3 s falls between frames 19 and 20.
  constexpr float kStep = 1.0f / 64;
  auto first = overlay();
  RunFrames(12, kStep);
  auto second = overlay();  // its own countdown from 0.1875 s, due at 0.4875 s
  RunFrames(7, kStep);
  EXPECT_TRUE(first);
  // Frame 20 ends at 0.3125 s, past the 0.3 s limit; frame 19 ended at 0.296875 s. The second
  // overlay is only 8 / 64 = 0.125 s old.
  RunFrames(1, kStep);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  // Brings the total to 31 frames, 0.484375 s, just short of 0.4875 s; frame 32 ends at 0.5 s.
  RunFrames(11, kStep);
  EXPECT_TRUE(second);
  RunFrames(1, kStep);
  EXPECT_FALSE(second);
}

}  // namespace
