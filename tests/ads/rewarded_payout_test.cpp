/*
 * Runs approved and finished rewarded videos through the real pay-out bridge and checks the
 * player's coin balance. An AppLovin approval or a VideoNet result goes through the bridge to the
 * live store, which adds the coins of the pack picked last. The pack therefore has to be picked
 * before a video ends, and the store must still exist at that moment.
 */
#include "ads/rewarded_ad_payout.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "frontend/data_varnok.h"
#include "frontend/store.h"
#include "profile/player_prefs_handler.h"

namespace {

using game::PlayerPrefsHandler;

// Both rewarded-video paths of the ad code end in the store of the current scene.
class RewardedPayoutTest : public testsupport::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    game::RewardedAdPayout::Disconnect();  // the real reward bridge
    engine::GameObject::Create("Data")->AddComponent<game::Data_Varnok>();
    game::Lovin_Varnok::sdkKey = "key";
    engine::GameObject::Create("AppLovin")->AddComponent<game::Lovin_Varnok>();
    store = engine::GameObject::Create("Store")->AddComponent<game::Store>();
    RunFrames(1);
    store->RewardCoinPack1();  // the pack the player picked: 500 coins a video
    // Read after the pick, so later differences come from pay-outs alone.
    coinsBefore = PlayerPrefsHandler::Coins();
  }
  game::Store* store = nullptr;
  int coinsBefore = 0;
};

TEST_F(RewardedPayoutTest, AnApprovedAppLovinVideoPaysThePickedPackOnce) {
  ads.applovin->Send("VIDEOBEGAN");
  ads.applovin->Send("REWARDAPPROVEDINFO|10|coins");
  EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 500);
  EXPECT_EQ(CountLogged("Reward Received"), 1);
  ads.applovin->Send("REWARDAPPROVEDINFO|10");  // malformed: nothing
  EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 500);
}

TEST_F(RewardedPayoutTest, AFinishedVideoNetVideoFromTheFacadePaysThePickedPackOnce) {
  ads.videonet->ready = {"rewardedVideo"};
  auto* facade = engine::GameObject::Create("Ads")->AddComponent<game::ShowAds_Varnok>();
  // AppLovin has no video ready here, so the facade turns to VideoNet.
  facade->ShowRewardedAd();
  ads.videonet->Finish(engine::VideoNetResult::Finished);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore + 500);
  EXPECT_EQ(CountLogged("Reward Received"), 1);
}

TEST_F(RewardedPayoutTest, WithNoStoreOnScreenNothingIsPaidAndNothingBreaks) {
  engine::Destroy(&store->gameObject());
  // The frame lets the destruction take effect before the videos end.
  RunFrames(1);
  ads.applovin->Send("VIDEOBEGAN");
  ads.applovin->Send("REWARDAPPROVEDINFO|10|coins");
  // The handler is static, so this path needs no facade object.
  game::ShowAds_Varnok::HandleShowResult(engine::VideoNetResult::Finished);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), coinsBefore);
  EXPECT_FALSE(Logged("Reward Received"));
  for (auto& t : Toasts()) EXPECT_NE(t, "Reward hase added") << "announced, none paid";
  RunFrames(2);
}

}  // namespace
