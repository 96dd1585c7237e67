/*
 * Drives the vehicle selection screen through its own methods and checks what it shows and what it
 * stores. Each test first writes the starting profile, then calls Show(), browses with Next() and
 * Previous(), and presses one of the screen's actions. Results are read from three places: the
 * widgets, the stored preferences and the fixture's counts of clicks and sounds. The order
 * matters, since the screen picks up coins and ownership when it is shown. Tests that loop over
 * cases rebuild the fixture for each pass, so no purchase leaks into the next one.
 */
#include "frontend/vehicle_selection.h"

#include <gtest/gtest.h>

#include "frontend/menu_fixture.h"
#include "platform/loading_screen.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"

namespace {

using engine::PlayerPrefs;
using game::PlayerPrefsHandler;

class VehicleSelectionTest : public testsupport::MenuTest {
 protected:
  void Show() { v = MakeVehicleScreen(true); }
  // Only moves forward, and returns at once when the screen is already at or past the index. The
  // index must not exceed 9: Next() stays on the last vehicle, so the loop would not end.
  void BrowseTo(int index) {
    while (v->currentVehicleIndex() < index) v->Next();
  }
  // Which display models are shown, as their indexes.
  std::vector<int> ModelsShown() const {
    // Collects every visible model rather than checking one, so a comparison with a single index
    // also proves that the previous model was hidden.
    std::vector<int> out;
    for (size_t i = 0; i < v->vehicles.size(); ++i)
      if (Shown(v->vehicles[i])) out.push_back(static_cast<int>(i));
    return out;
  }

  game::VehicleSelection* v = nullptr;
};

TEST_F(VehicleSelectionTest, NewProfileShowsVehicleZeroReadyToSelect) {
  PlayerPrefsHandler::SetCoins(300);
  Show();
  EXPECT_EQ(v->coinsText->text, "300");
  EXPECT_EQ(ModelsShown(), std::vector<int>{0});
  EXPECT_TRUE(Shown(v->selectButton));
  EXPECT_FALSE(Shown(v->buyButton));
  EXPECT_TRUE(Shown(v->nextButton));
  EXPECT_FALSE(Shown(v->prevButton));
  v->Previous();
  EXPECT_EQ(v->currentVehicleIndex(), 0);
  EXPECT_EQ(ModelsShown(), std::vector<int>{0});
  EXPECT_EQ(Clicks(), 1) << "browsing past the start only clicks";
}

TEST_F(VehicleSelectionTest, VehicleZeroIsOwnedWhateverTheProfileSays) {
  // Stores an explicit "not owned" for vehicle 0, which the screen has to override both when it
  // opens and when browsing comes back to it.
  PlayerPrefs::SetInt("Vehicle0", 0);
  Show();
  EXPECT_TRUE(v->vehiclesUnlocked[0]);
  v->Next();
  v->Previous();
  EXPECT_TRUE(Shown(v->selectButton));
}

TEST_F(VehicleSelectionTest, BrowsingShowsPriceForVehiclesNotOwnedAndStopsAtBothEnds) {
  PlayerPrefs::SetInt("Vehicle3", 2);  // any non-zero value owns it
  Show();
  v->Next();
  EXPECT_EQ(ModelsShown(), std::vector<int>{1});
  EXPECT_TRUE(Shown(v->buyButton));
  EXPECT_FALSE(Shown(v->selectButton));
  // The prices seen in these tests are the index times 1000: vehicle 1 costs 1000, vehicle 2 costs
  // 2000 and vehicle 9 costs 9000.
  EXPECT_EQ(v->priceText->text, "1000");
  EXPECT_TRUE(Shown(v->nextButton));
  EXPECT_TRUE(Shown(v->prevButton));

  BrowseTo(3);
  EXPECT_TRUE(Shown(v->selectButton));
  EXPECT_FALSE(Shown(v->buyButton));

  BrowseTo(9);
  EXPECT_FALSE(Shown(v->nextButton));
  EXPECT_EQ(v->priceText->text, "9000");
  v->Next();
  EXPECT_EQ(v->currentVehicleIndex(), 9);
  EXPECT_EQ(ModelsShown(), std::vector<int>{9});

  while (v->currentVehicleIndex() > 0) v->Previous();
  EXPECT_FALSE(Shown(v->prevButton));
  EXPECT_TRUE(Shown(v->nextButton));
  EXPECT_EQ(ModelsShown(), std::vector<int>{0});
  // One step to vehicle 1, eight more to vehicle 9, one refused step past the end, and nine back
  // to 0: 19 clicks, as a refused step clicks too.
  EXPECT_EQ(Clicks(), 1 + 8 + 1 + 9);
}

TEST_F(VehicleSelectionTest, StatBarsGlideTowardTheVehicleOnDisplay) {
  Show();
  // Starting from a known zero makes the first step measurable. The target for vehicle 5 is 0.5
  // and one frame covers a twentieth of the gap, so the bar stands at 0.025 after one frame. At
  // that rate 300 frames leave far less than the tolerance of 0.001.
  v->raceFillBar->SetFillAmount(0);
  BrowseTo(5);
  RunFrames(1);
  float first = v->raceFillBar->fillAmount();
  EXPECT_NEAR(first, 0.5f * 0.05f, 1e-4);
  RunFrames(300);
  EXPECT_NEAR(v->raceFillBar->fillAmount(), 0.5f, 1e-3);
  EXPECT_NEAR(v->brakeFillBar->fillAmount(), 0.25f, 1e-3);
  EXPECT_NEAR(v->handlingFillBar->fillAmount(), 0.5f, 1e-3);
}

TEST_F(VehicleSelectionTest, PurchaseOneCoinShortWritesNothing) {
  PlayerPrefsHandler::SetCoins(1999);
  Show();
  BrowseTo(2);
  // Counted after browsing, so only keys added by BuyVehicle() could change it. The count can't
  // reveal an overwritten value, which is why the coins are compared as well.
  size_t keys = prefs->Size();
  v->BuyVehicle();
  EXPECT_TRUE(Shown(v->notEnoughCashPanel));
  EXPECT_EQ(prefs->Size(), keys);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1999);
  EXPECT_FALSE(v->vehiclesUnlocked[2]);
  EXPECT_TRUE(Shown(v->buyButton));
  EXPECT_EQ(Played("purchase"), 0);
  v->CloseNotEnoughCashPanel();
  EXPECT_FALSE(Shown(v->notEnoughCashPanel));
}

TEST_F(VehicleSelectionTest, PurchaseOwnsTheVehicleAndDeductsItsPrice) {
  for (int coins : {2000, 2500}) {  // the exact price is enough
    // The framework has already run SetUp() once before the body and runs TearDown() once after
    // it, so the fixture must bear these extra calls.
    SetUp();
    PlayerPrefsHandler::SetCoins(coins);
    Show();
    BrowseTo(2);
    // Browsing has clicked already, so the purchase is measured against this count and not against
    // zero.
    int clicks = Clicks();
    v->BuyVehicle();
    EXPECT_EQ(PlayerPrefs::GetInt("Vehicle2"), 1);
    EXPECT_TRUE(v->vehiclesUnlocked[2]);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), coins - 2000);
    EXPECT_EQ(v->coinsText->text, std::to_string(coins - 2000));
    EXPECT_TRUE(Shown(v->selectButton));
    EXPECT_FALSE(Shown(v->buyButton));
    EXPECT_FALSE(Shown(v->notEnoughCashPanel));
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Played("purchase"), 1);
    // Owned now: a stray second press charges nothing.
    v->BuyVehicle();
    EXPECT_EQ(PlayerPrefsHandler::Coins(), coins - 2000);
    TearDown();
  }
}

TEST_F(VehicleSelectionTest, OnlyVehicleFourMakesAchievementTwoAvailable) {
  struct Case {
    int vehicle;
    bool claimedBefore, available;
  } cases[] = {{4, false, true}, {4, true, false}, {3, false, false}, {5, false, false}};
  for (const auto& c : cases) {
    SetUp();
    // Enough for any vehicle in the table, so a missing achievement can't be explained by a failed
    // purchase.
    PlayerPrefsHandler::SetCoins(100000);
    if (c.claimedBefore) PlayerPrefs::SetInt("Achievement2Claimed", 1);
    Show();
    BrowseTo(c.vehicle);
    v->BuyVehicle();
    EXPECT_EQ(PlayerPrefs::GetInt("Achievement2Available", 0), c.available ? 1 : 0) << c.vehicle;
    TearDown();
  }
}

TEST_F(VehicleSelectionTest, CoinsEarnedElsewhereCountAtTheNextPurchase) {
  Show();
  BrowseTo(1);
  v->BuyVehicle();
  ASSERT_TRUE(Shown(v->notEnoughCashPanel));
  v->OpenStore();
  EXPECT_TRUE(Shown(v->storePanel));
  // The balance changes while the screen stays open and nothing tells it so. BuyVehicle() has to
  // read the stored coins again: 1500 less the price of 1000 leaves 500.
  PlayerPrefsHandler::SetCoins(1500);  // paid by the store
  v->BuyVehicle();
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 500);
  EXPECT_EQ(PlayerPrefs::GetInt("Vehicle1"), 1);
}

TEST_F(VehicleSelectionTest, OwnershipIsReadAgainAtEveryShowingAndTheVehicleKept) {
  Show();
  BrowseTo(6);
  EXPECT_TRUE(Shown(v->buyButton));
  v->Back();
  EXPECT_FALSE(v->gameObject().activeSelf());
  EXPECT_TRUE(Shown(v->modeSelectionPanel));
  PlayerPrefs::SetInt("Vehicle6", 1);  // the day-2 prize meanwhile
  // Reactivating the same object reads ownership again but keeps the index, so vehicle 6 is
  // unlocked while its buy button is still up. Stepping away and back is what refreshes the
  // buttons.
  v->gameObject().SetActive(true);
  EXPECT_EQ(v->currentVehicleIndex(), 6);
  EXPECT_TRUE(v->vehiclesUnlocked[6]);
  EXPECT_EQ(ModelsShown(), std::vector<int>{6});
  EXPECT_TRUE(Shown(v->buyButton)) << "showing leaves the buttons as the last browse set them";
  v->Previous();
  v->Next();
  EXPECT_TRUE(Shown(v->selectButton));
}

TEST_F(VehicleSelectionTest, ContinueInArcadeOpensTheLevelScreen) {
  PlayerPrefsHandler::SetSelectedMode(0);
  Show();
  BrowseTo(3);
  int clicks = Clicks();
  v->Continue();
  EXPECT_EQ(PlayerPrefsHandler::PlayerSelected(), 3);
  EXPECT_FALSE(v->gameObject().activeSelf());
  EXPECT_TRUE(Shown(v->levelSelectionPanel));
  EXPECT_FALSE(Shown(v->loadingPanel));
  EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(VehicleSelectionTest, ContinueInOtherModesLoadsTheGameInTheBackground) {
  for (int mode : {1, 2, 3}) {
    SetUp();
    bool built = false;
    // The callback holds a reference to this pass's flag, so the scene must not be built after the
    // pass ends. The flag shows that the scene was really constructed, beyond its name being
    // active.
    world->RegisterScene("GamePlay", 2, [&] { built = true; });
    PlayerPrefsHandler::SetSelectedMode(mode);
    Show();
    int clicks = Clicks();
    v->Continue();
    EXPECT_EQ(PlayerPrefsHandler::PlayerSelected(), 0);
    EXPECT_TRUE(Shown(v->loadingPanel)) << mode;
    EXPECT_FALSE(v->gameObject().activeSelf());
    EXPECT_FALSE(Shown(v->levelSelectionPanel));
    EXPECT_EQ(Clicks(), clicks) << "no click on the way into the game";
    EXPECT_TRUE(engine::LoadingScreen::Requests().empty()) << "a plain load, not the loader";
    // The load needs frames to finish; the loading panel is checked before them, the arrival in
    // the scene after them.
    RunFrames(30);
    EXPECT_TRUE(built) << mode;
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "GamePlay");
    TearDown();
  }
}

}  // namespace
