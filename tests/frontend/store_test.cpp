/*
 * Checks the store's video packs from the pick, through the ad network doubles and the bridge
 * object, to the coins, counts, labels and toasts. SetUp loads a registered menu scene whose
 * loader builds the store, so the store member points to a new object after a reload of that
 * scene. A pick asks for a video, and the reward counts toward the pack picked last once it is
 * reported, waiting for a store to be shown if none is. The closing tests follow the offer
 * countdown, which runs on game time.
 */
#include "frontend/store.h"

#include <gtest/gtest.h>

#include "frontend/data_varnok.h"
#include "frontend/menu_fixture.h"
#include "profile/player_prefs_handler.h"
#include "support/ad_network_doubles.h"

namespace {

using engine::PlayerPrefs;
using engine::VideoNetResult;
using game::PlayerPrefsHandler;

class StoreTest : public testsupport::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The store keeps some state beyond a single instance. It is cleared before the scene builds a
    // store, so one case cannot leak into the next.
    game::Store::ResetForNewRun();
    ads = testsupport::InstallAdDoubles(*world);
    ads.videonet->ready.insert("rewardedVideo");
    // Runs on each load of the scene, so the sound player and the store are made anew and the
    // store member follows the latest one.
    world->RegisterScene("MainMenu", 1, [this] {
      MakeSoundManager();
      MakeStore();
    });
    world->RegisterScene("GamePlay", 2, [] { engine::GameObject::Create("level"); });
    Obj("Data")->AddComponent<game::Data_Varnok>();
    RunFrames(1);  // the bridge marks itself to survive when it first runs
    world->LoadSceneNow("MainMenu");
    RunFrames(1);
  }

  void MakeStore() {
    // Hidden while its labels are attached, so they are in place when the store first becomes
    // active.
    auto* panel = Obj("StorePanel", nullptr, false);
    store = panel->AddComponent<game::Store>();
    // The store's panel is its own object, so CloseStore deactivates the store itself.
    store->storePanel = panel;
    store->coinsText = Label("coins", panel);
    store->reward1Text = Label("pack1", panel);
    store->reward2Text = Label("pack2", panel);
    store->reward3Text = Label("pack3", panel);
    store->reward4Text = Label("pack4", panel);
    store->specialOfferTime = Label("offer", panel);
    panel->SetActive(true);
  }

  // Picks the pack, which asks for a video.
  void Pick(int pack) {
    // A number outside 1 to 4 picks nothing and asks for no video.
    switch (pack) {
      case 1:
        store->RewardCoinPack1();
        break;
      case 2:
        store->RewardCoinPack2();
        break;
      case 3:
        store->RewardCoinPack3();
        break;
      case 4:
        store->RewardCoinPack4();
        break;
    }
  }
  // Picks the pack and watches n videos to their end on VideoNet.
  void Watch(int pack, int n) {
    for (int i = 0; i < n; ++i) {
      // Picked again in each round, because one pick asks for one video.
      Pick(pack);
      ads.videonet->Finish(VideoNetResult::Finished);
    }
  }
  std::vector<std::string> Labels() const {
    return {store->reward1Text->text, store->reward2Text->text, store->reward3Text->text,
            store->reward4Text->text};
  }
  std::vector<std::string> Toasts() const {
    std::vector<std::string> out;
    for (auto& t : device->toasts()) out.push_back(t.text);
    return out;
  }

  testsupport::AdDoubles ads;
  game::Store* store = nullptr;
};

TEST_F(StoreTest, ShownStoreStartsWithEmptyProgress) {
  EXPECT_EQ(Labels(), (std::vector<std::string>{"0 / 1", "0 / 5", "0 / 8", "0 / 12"}));
}

TEST_F(StoreTest, PackTwoPaysOnceOnTheFifthVideo) {
  Watch(2, 4);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
  EXPECT_EQ(store->reward2Text->text, "4 / 5");
  // Unfinished progress is written to the profile after each video, not only when the pack pays.
  EXPECT_EQ(PlayerPrefs::GetInt("Video2Count"), 4);
  Watch(2, 1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 4000);
  EXPECT_EQ(store->reward2Text->text, "0 / 5");
  EXPECT_EQ(PlayerPrefs::GetInt("Video2Count"), 0);
  EXPECT_EQ(store->coinsText->text, "4000");
  // The line is logged for each credited video, including the four that paid nothing.
  EXPECT_EQ(CountLogged("Reward Received"), 5);
}

TEST_F(StoreTest, PackOnePaysEveryVideoAndKeepsItsLabel) {
  Watch(1, 3);
  // 3 x 500, one payment per video.
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1500);
  EXPECT_EQ(store->reward1Text->text, "0 / 1");
  // With a single video needed there is no unfinished progress, so no count is stored.
  EXPECT_FALSE(PlayerPrefs::HasKey("Video1Count"));
}

TEST_F(StoreTest, PackFourPaysOnTheTwelfthAndLeavesPackThreeAlone) {
  // A text that no count could produce, so any write to this label shows.
  store->reward3Text->text = "untouched";
  Watch(4, 11);
  EXPECT_EQ(store->reward4Text->text, "11 / 12");
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
  Watch(4, 1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 15000);
  EXPECT_EQ(store->reward4Text->text, "0 / 12");
  EXPECT_EQ(store->reward3Text->text, "untouched");
}

TEST_F(StoreTest, SwitchingPacksKeepsEachCount) {
  Watch(3, 2);
  Watch(2, 1);
  EXPECT_EQ(store->reward3Text->text, "2 / 8");
  EXPECT_EQ(store->reward2Text->text, "1 / 5");
  // The pack stays picked: a reward reported later still counts toward pack 2.
  game::Data_Varnok::RewardedAdWatched();
  EXPECT_EQ(store->reward2Text->text, "2 / 5");
  // The late reward went to the last pick alone; pack 3 keeps its 2.
  EXPECT_EQ(PlayerPrefs::GetInt("Video3Count"), 2);
}

TEST_F(StoreTest, RewardBeforeAnyPackPaysNothing) {
  game::Data_Varnok::RewardedAdWatched();
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"0 / 1", "0 / 5", "0 / 8", "0 / 12"}));
  // 0 means that no pack is picked. A reward in that state is dropped instead of going to a
  // default pack.
  EXPECT_EQ(store->currentRewardPack(), 0);
}

TEST_F(StoreTest, CountsStartAgainAfterASceneReloadWhileTheProfileKeepsThem) {
  Watch(3, 3);
  world->LoadSceneNow("GamePlay");
  RunFrames(1);
  world->LoadSceneNow("MainMenu");
  RunFrames(1);
  EXPECT_EQ(store->reward3Text->text, "0 / 8");
  EXPECT_EQ(PlayerPrefs::GetInt("Video3Count"), 3);
  // The new store starts from 0 without reading the stored 3, so one more video gives 1 / 8 and
  // not 4 / 8.
  Watch(3, 1);
  EXPECT_EQ(store->reward3Text->text, "1 / 8");
}

TEST_F(StoreTest, VideoResultsHaveTheirToastsAndLogLines) {
  struct Case {
    VideoNetResult result;
    const char* toast;
    const char* line;
    bool error;
    int coins;
  } cases[] = {
      {VideoNetResult::Failed, "The ad failed to load", "The ad failed to be shown.", true, 0},
      {VideoNetResult::Skipped, "try again to get reward",
       "The ad was skipped before reaching the end.", false, 0},
      {VideoNetResult::Finished, "Reward hase added", "The ad was successfully shown.", false, 500},
  };
  for (const auto& c : cases) {
    // Toasts and log lines pile up within a world, and the checks below compare the complete toast
    // list, so each case needs a new one.
    SetUp();
    store->RewardCoinPack1();
    ASSERT_TRUE(ads.log->Has("VideoNet.Show(rewardedVideo)"));
    ads.videonet->Finish(c.result);
    EXPECT_EQ(Toasts(), std::vector<std::string>{c.toast});
    EXPECT_TRUE(Logged(c.line)) << c.line;
    // Compares in both directions: the failure must be an error entry, and the other two lines
    // must not be.
    EXPECT_EQ(LoggedError(c.line), c.error) << c.line;
    EXPECT_EQ(PlayerPrefsHandler::Coins(), c.coins) << c.line;
    EXPECT_EQ(Logged("Reward Received"), c.coins > 0);
    TearDown();
  }
}

TEST_F(StoreTest, UnknownResultDoesNothing) {
  store->RewardCoinPack1();
  // The cast gives a value that is none of the three results tested above; it must be neither paid
  // nor announced.
  ads.videonet->Finish(static_cast<VideoNetResult>(7));
  EXPECT_TRUE(Toasts().empty());
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
}

TEST_F(StoreTest, AppLovinIsAskedFirstAndItsRewardComesLater) {
  // VideoNet is ready as well, from SetUp, so its missing Show call proves the order in which the
  // networks are asked.
  ads.applovin->rewardedReady = true;
  store->RewardCoinPack2();
  EXPECT_TRUE(ads.log->Has("AppLovin.ShowRewardedVideo()"));
  EXPECT_FALSE(ads.log->Has("VideoNet.Show(rewardedVideo)"));
  EXPECT_EQ(store->reward2Text->text, "0 / 5") << "nothing paid until the reward is reported";
  // Stands in for the network's later report, which still finds pack 2 picked.
  game::Data_Varnok::RewardedAdWatched();
  EXPECT_EQ(store->reward2Text->text, "1 / 5");
}

TEST_F(StoreTest, NoVideoReadySaysSoAndCountsNothing) {
  // Takes away the placement that SetUp made ready, so no network can offer a video.
  ads.videonet->ready.clear();
  store->RewardCoinPack3();
  EXPECT_EQ(Toasts(), std::vector<std::string>{"Video ad not available at this time"});
  EXPECT_FALSE(ads.log->Has("VideoNet.Show(rewardedVideo)"));
  EXPECT_EQ(store->reward3Text->text, "0 / 8");
}

TEST_F(StoreTest, AVideoThatEndsWithNoStoreShownIsAnnouncedOnlyWhenTheNextStoreCreditsIt) {
  enum class Away { Closed, LeftTheMenu };
  const struct {
    const char* what;
    int pack;  // 0: the video was asked for without picking a pack
    Away away;
    int coins;
    std::vector<std::string> labels;  // after the store is shown again
  } cases[] = {
      {"pack 2, store closed", 2, Away::Closed, 0, {"0 / 1", "1 / 5", "0 / 8", "0 / 12"}},
      {"pack 1, menu left", 1, Away::LeftTheMenu, 500, {"0 / 1", "0 / 5", "0 / 8", "0 / 12"}},
      {"no pack, store closed", 0, Away::Closed, 0, {"0 / 1", "0 / 5", "0 / 8", "0 / 12"}},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.what);
    if (c.pack == 0)
      store->ShowRewardedAd();
    else
      Pick(c.pack);
    if (c.away == Away::Closed) {
      store->CloseStore();
    } else {
      // From here the store member refers to an object of the scene that was left. It must not be
      // used until the menu scene is loaded again and replaces it.
      world->LoadSceneNow("GamePlay");
      RunFrames(1);
    }
    // The bridge outlives both ways of leaving, so the result is still received and logged, but
    // with no store on show the reward has to wait.
    ads.videonet->Finish(VideoNetResult::Finished);
    EXPECT_TRUE(Logged("The ad was successfully shown."));
    EXPECT_TRUE(Toasts().empty()) << "nothing was paid yet";
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);

    if (c.away == Away::Closed) {
      store->OpenStore();
    } else {
      world->LoadSceneNow("MainMenu");  // its store is shown at once here
      RunFrames(1);
    }
    // Pack 1 pays 500 in a new store that never saw the pick, so the pick has to outlive the store
    // it was made in. Pack 2 gets its first of five videos: no coins, but its label moves to 1 /
    // 5.
    EXPECT_EQ(PlayerPrefsHandler::Coins(), c.coins);
    EXPECT_EQ(Labels(), c.labels);
    // Without a pack nothing is credited, so no toast may announce a reward.
    EXPECT_EQ(Toasts(), c.pack == 0 ? std::vector<std::string>{}
                                    : std::vector<std::string>{"Reward hase added"});
    store->CloseStore();
    store->OpenStore();  // credited once
    EXPECT_EQ(PlayerPrefsHandler::Coins(), c.coins);
    EXPECT_EQ(Toasts().size(), c.pack == 0 ? 0u : 1u);
    TearDown();
  }
}

TEST_F(StoreTest, BridgeSurvivesSceneLoads) {
  world->LoadSceneNow("GamePlay");
  RunFrames(1);
  world->LoadSceneNow("MainMenu");
  RunFrames(1);
  // The bridge is made once in SetUp and has passed three scene loads by now: menu, game and menu
  // again.
  EXPECT_NE(engine::FindObjectOfType<game::Data_Varnok>(), nullptr);
  // Finding the object is not enough: a finished video must still reach the store that was built
  // after it.
  Watch(1, 1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 500);
}

TEST_F(StoreTest, CoinLabelFollowsTheBalanceEveryFrame) {
  PlayerPrefsHandler::SetCoins(77);
  // The balance was changed without telling the store, so the label can only catch up through the
  // per-frame update.
  RunFrames(1);
  EXPECT_EQ(store->coinsText->text, "77");
}

TEST_F(StoreTest, CountdownRunsFromFiveMinutesToOneSecondAndRestartsOnOpen) {
  store->OpenStore();
  // Seconds are not padded, so five full minutes read "5 : 0" and not "5 : 00".
  EXPECT_EQ(store->specialOfferTime->text, "5 : 0");
  RunGameSeconds(1.0);
  EXPECT_EQ(store->specialOfferTime->text, "4 : 59");
  RunGameSeconds(59.0);
  EXPECT_EQ(store->specialOfferTime->text, "4 : 0");
  // 1 + 59 + 239 = 299 of the 300 seconds have passed, which leaves one.
  RunGameSeconds(239.0);
  EXPECT_EQ(store->specialOfferTime->text, "0 : 1");
  // Runs well past the end: the label stays at one second and never shows "0 : 0".
  RunGameSeconds(30.0);
  EXPECT_EQ(store->specialOfferTime->text, "0 : 1") << "the label keeps its last text";

  store->OpenStore();
  EXPECT_EQ(store->specialOfferTime->text, "5 : 0");
  RunGameSeconds(2.0);
  store->CloseStore();
  EXPECT_FALSE(store->gameObject().activeSelf());
  EXPECT_EQ(store->specialOfferTime->text, "4 : 58");
  // Opening after a close starts the five minutes afresh instead of going on from 4 : 58.
  store->OpenStore();
  EXPECT_TRUE(store->gameObject().activeSelf());
  EXPECT_EQ(store->specialOfferTime->text, "5 : 0");
  RunGameSeconds(1.0);
  EXPECT_EQ(store->specialOfferTime->text, "4 : 59");
}

TEST_F(StoreTest, OpeningAgainReplacesTheRunningCountdown) {
  store->OpenStore();
  RunGameSeconds(0.5);
  store->OpenStore();
  RunGameSeconds(0.7);  // past the moment the first countdown would have stepped
  EXPECT_EQ(store->specialOfferTime->text, "5 : 0");
  // 1.2 seconds after the second opening its own first step is due, and only that one step shows.
  RunGameSeconds(0.5);
  EXPECT_EQ(store->specialOfferTime->text, "4 : 59");
}

}  // namespace
