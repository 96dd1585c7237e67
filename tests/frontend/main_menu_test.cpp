/*
 * Checks the front menu: its state at start, consent, panel buttons, links, daily prizes and the
 * splash that leads to it. Build assembles the panel and runs one frame, because the menu applies
 * the stored profile on its first run; keys that should affect the start must be written before
 * it. Button calls then act on panels, profile and device at once, while the coin label also
 * follows the balance frame by frame. Prizes arrive by a direct handler call, by the raised claim
 * event or through the calendar component, and are judged by what they leave in the profile.
 */
#include "frontend/main_menu.h"

#include <gtest/gtest.h>

#include <functional>

#include "frontend/menu_fixture.h"
#include "frontend/scene_switch_varnok.h"
#include "platform/daily_rewards.h"
#include "platform/loading_screen.h"
#include "profile/game_data.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"
#include "support/reward_clock_double.h"

namespace {

using engine::PlayerPrefs;
using game::PlayerPrefsHandler;

class MainMenuTest : public testsupport::MenuTest {
 protected:
  // Drops the shared links record before the next test. Otherwise the one registered by the links
  // test could still answer in the test that expects none.
  void TearDown() override {
    game::GameDataTolvek::ResetInstance();
    MenuTest::TearDown();
  }

  // The front panel with its panels, as the menu scene sets them; first run on the next frame.
  void Build(const std::function<void(game::MainMenu&)>& more = nullptr) {
    auto* front = Obj("MainPanel");
    m = front->AddComponent<game::MainMenu>();
    // The consent panel starts shown, so a test that finds it hidden knows that the menu hid it.
    m->policyPanel = Obj("PolicyPanel");
    // The object that carries the menu is also its main panel. Play therefore hides the menu's own
    // object, and the later button calls in the tests run on a hidden menu.
    m->mainPanel = front;
    m->modePanel = Obj("ModePanel", nullptr, false);
    m->vehicleSelectionPanel = Obj("VehicleSelectionPanel", nullptr, false);
    m->storePanel = Obj("StorePanel", nullptr, false);
    m->settingsPanel = Obj("SettingsPanel", nullptr, false);
    m->quitPanel = Obj("QuitPanel", nullptr, false);
    m->coinsMode = LockableButton("cash");
    m->survivalModeBtn = &LockableButton("survival")->gameObject();
    m->freeModeBtn = &LockableButton("free")->gameObject();
    m->arcadeModeBtn = Obj("arcade");
    m->coinsText = Label("coins", front);
    // Runs before the first frame, so extra references are already set when the menu starts.
    if (more) more(*m);
    RunFrames(1);
  }
  // Survival and free mode are held as objects, while coinsMode is held as a button, so their
  // button has to be fetched first.
  engine::Button* ButtonOf(const engine::Ref<engine::GameObject>& o) {
    return o->GetComponent<engine::Button>();
  }

  game::MainMenu* m = nullptr;
};

TEST_F(MainMenuTest, StartShowsTheAchievementsBadgeWithTheScreenStillClosed) {
  const struct {
    const char* what;
    int available, claimed;
    bool badge;
  } cases[] = {{"none available", 0, 0, false},
               {"one available", 1, 0, true},
               {"available, but claimed", 1, 1, false}};
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.what);
    PlayerPrefs::SetInt(game::Key("Achievement", 3, "Available"), c.available);
    PlayerPrefs::SetInt(game::Key("Achievement", 3, "Claimed"), c.claimed);
    auto* screen = Obj("AchievementsPanel", nullptr, false);
    auto* achievements = screen->AddComponent<game::AchievementsManager>();
    // These entries have no widgets set: the badge must be worked out from the stored keys alone.
    // Six entries are numbered 0 to 5, so number 3 is among them.
    achievements->achievements.resize(6);
    achievements->notification = Obj("Badge", nullptr, false);
    Build([achievements](game::MainMenu& menu) { menu.achievementsManager = achievements; });
    EXPECT_EQ(Shown(achievements->notification), c.badge);
    EXPECT_FALSE(Shown(screen));
    TearDown();
  }
}

TEST_F(MainMenuTest, NewProfileAsksForConsentAndLocksEveryModeButArcade) {
  Build();
  EXPECT_TRUE(Shown(m->policyPanel));
  // The default of -1 tells a missing key from a stored one, which matters for Controls, whose
  // first value is 0.
  EXPECT_EQ(PlayerPrefs::GetInt("Sound", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Controls", -1), 0);
  EXPECT_TRUE(Locked(m->coinsMode.get()));
  EXPECT_TRUE(Locked(ButtonOf(m->freeModeBtn)));
  EXPECT_TRUE(Locked(ButtonOf(m->survivalModeBtn)));
  EXPECT_EQ(m->coinsText->text, "0");
  EXPECT_EQ(audio->master, 1.0f);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(MainMenuTest, ModesUnlockAtThreeAndSixLevelsAndCashByItsKey) {
  // The counts 2/3 and 5/6 straddle the limits for survival and free mode. A CoinsMode of 2 stays
  // locked, because the key must be exactly 1.
  struct Case {
    int unlocked, coinsMode;
    bool survival, free, cash;
  } cases[] = {{2, 0, false, false, false},
               {3, 0, true, false, false},
               {5, 2, true, false, false},
               {6, 1, true, true, true},
               {30, 1, true, true, true}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefsHandler::SetUnlockedLevel(c.unlocked);
    PlayerPrefs::SetInt("CoinsMode", c.coinsMode);
    Build();
    EXPECT_EQ(!Locked(ButtonOf(m->survivalModeBtn)), c.survival) << c.unlocked;
    EXPECT_EQ(!Locked(ButtonOf(m->freeModeBtn)), c.free) << c.unlocked;
    EXPECT_EQ(!Locked(m->coinsMode.get()), c.cash) << c.coinsMode;
    TearDown();
  }
}

TEST_F(MainMenuTest, ConsentIsAskedUntilAcceptedOnce) {
  Build();
  m->AcceptPolicy();
  EXPECT_FALSE(Shown(m->policyPanel));
  EXPECT_EQ(PlayerPrefs::GetInt("PrivacyPolicy"), 1);
  EXPECT_FALSE(device->quitRequested());

  // Builds a second menu beside the first in the same world and points m at it. Only the profile
  // carries the consent over.
  Build();  // the next start
  EXPECT_FALSE(Shown(m->policyPanel));
}

TEST_F(MainMenuTest, DecliningQuitsWithoutWriting) {
  Build();
  m->DeclinePolicy();
  EXPECT_TRUE(device->quitRequested());
  // Without the key the next start asks again.
  EXPECT_FALSE(PlayerPrefs::HasKey("PrivacyPolicy"));
}

TEST_F(MainMenuTest, StoredSoundOffSilencesFromTheStartAndTimeRunsAgain) {
  PlayerPrefs::SetInt("Sound", 0);
  PlayerPrefs::SetInt("Controls", 2);
  // A stopped clock, as a paused game could leave it; the menu has to set the scale back to 1 when
  // it starts.
  engine::Time::SetTimeScale(0);
  Build();
  EXPECT_EQ(audio->master, 0.0f);
  EXPECT_EQ(PlayerPrefs::GetInt("Sound"), 0) << "only a missing key is written";
  EXPECT_EQ(PlayerPrefs::GetInt("Controls"), 2);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(MainMenuTest, CoinLabelFollowsTheBalanceEveryFrame) {
  PlayerPrefsHandler::SetCoins(1234567);
  Build();
  EXPECT_EQ(m->coinsText->text, "1234567");
  PlayerPrefsHandler::SetCoins(42);
  // The balance changed without any call to the menu, so only its per-frame update can bring the
  // label to 42.
  RunFrames(1);
  EXPECT_EQ(m->coinsText->text, "42");
}

TEST_F(MainMenuTest, PanelButtonsMoveBetweenScreensWithTheirClicks) {
  Build();
  m->Play();
  EXPECT_TRUE(Shown(m->modePanel));
  EXPECT_FALSE(Shown(m->mainPanel));
  m->BackFromModeSelection();
  EXPECT_FALSE(Shown(m->modePanel));
  EXPECT_TRUE(Shown(m->mainPanel));
  m->Play();
  m->SelectMode(2);
  EXPECT_EQ(PlayerPrefsHandler::SelectedMode(), 2);
  EXPECT_TRUE(Shown(m->vehicleSelectionPanel));
  EXPECT_FALSE(Shown(m->modePanel));
  m->OpenStore();
  EXPECT_TRUE(Shown(m->storePanel));
  m->OpenSettings();
  EXPECT_TRUE(Shown(m->settingsPanel));
  m->CloseSettings();
  EXPECT_FALSE(Shown(m->settingsPanel));
  // One click for each call so far: Play twice, back, mode, store, and settings opened and closed.
  EXPECT_EQ(Clicks(), 7);

  m->Quit();
  EXPECT_TRUE(Shown(m->quitPanel));
  m->QuitNo();
  EXPECT_FALSE(Shown(m->quitPanel));
  EXPECT_FALSE(device->quitRequested());
  EXPECT_EQ(Clicks(), 7) << "the quit dialog plays no click";
  m->QuitYes();
  EXPECT_TRUE(device->quitRequested());
}

TEST_F(MainMenuTest, OpeningTheVehiclesKeepsTheEarlierMode) {
  PlayerPrefsHandler::SetSelectedMode(3);
  Build();
  m->Play();
  // Unlike SelectMode, this way to the vehicles stores no mode, so the earlier 3 remains.
  m->OpenBikesPanel();
  EXPECT_EQ(PlayerPrefsHandler::SelectedMode(), 3);
  EXPECT_TRUE(Shown(m->vehicleSelectionPanel));
  EXPECT_FALSE(Shown(m->modePanel));
}

TEST_F(MainMenuTest, LinksOpenTheStorePageDeveloperPageAndPolicy) {
  auto links = std::make_shared<game::GameDataTolvek>();
  links->privacyPolicyURL = "https://example.org/privacy";
  // Registered before the menu is built, so the lookup finds the record however early it happens.
  engine::Resources::Add("GameData", links);
  Build();
  m->RateUs();
  m->MoreGame();
  m->OpenPrivacyPolicy();
  // Comparing the whole list checks the order of the links and that nothing else was opened. Build
  // leaves moreGamesURL alone, so the menu's own default is expected here.
  EXPECT_EQ(device->openedUrls,
            (std::vector<std::string>{
                std::string("market://details?id=") + testsupport::DeviceDouble::kIdentifier,
                m->moreGamesURL, "https://example.org/privacy"}));
  EXPECT_EQ(Clicks(), 3);
}

TEST_F(MainMenuTest, MissingLinksRecordOpensNothingAndSaysSo) {
  Build();
  m->OpenPrivacyPolicy();
  EXPECT_TRUE(device->openedUrls.empty());
  // The button still clicks although no page opens.
  EXPECT_EQ(Clicks(), 1);
  bool said = false;
  // Any entry at error level will do; the wording is left free.
  for (auto& e : log) said |= e.level == engine::LogLevel::Error;
  EXPECT_TRUE(said);
}

// ---- Daily prizes

TEST_F(MainMenuTest, CoinPrizesAddToTheBalanceAndTheLabel) {
  // Starting from 7 coins shows that a prize is added rather than set: day 3 leaves 7 + 5000 =
  // 5007.
  struct Case {
    int day, coins;
  } cases[] = {{1, 1000}, {3, 5000}, {5, 20000}, {7, 50000}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefsHandler::SetCoins(7);
    Build();
    engine::DailyRewards::ClaimPrizeEvent().Raise(c.day);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 7 + c.coins) << c.day;
    // No frame runs between the event and this check, so the handler itself must write the label.
    EXPECT_EQ(m->coinsText->text, std::to_string(7 + c.coins)) << c.day;
    TearDown();
  }
}

TEST_F(MainMenuTest, DayTwoGivesVehicleSixAndDayFourTheCashModeAtOnce) {
  Build();
  m->OnClaimPrizeDailyRewards(2);
  EXPECT_EQ(PlayerPrefs::GetInt("Vehicle6"), 1);
  // Catches an index shifted by one: the prize is the vehicle stored under 6, not the sixth
  // counted from 0.
  EXPECT_FALSE(PlayerPrefs::HasKey("Vehicle5"));
  ASSERT_TRUE(Locked(m->coinsMode.get()));
  m->OnClaimPrizeDailyRewards(4);
  EXPECT_EQ(PlayerPrefs::GetInt("CoinsMode"), 1);
  // The lock opens within the call, with no frame or new start in between.
  EXPECT_FALSE(Locked(m->coinsMode.get()));
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
}

TEST_F(MainMenuTest, DaySixOwnsEveryVehicleOnTheShownScreenWithoutReopening) {
  Build();
  auto* screen = MakeVehicleScreen(true);
  m->OnClaimPrizeDailyRewards(6);
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(PlayerPrefs::GetInt(game::Key("Vehicle", i)), 1) << i;
  // Next walks from model 0 to model 9 on the screen that was already open. Models 1 to 9 cost
  // 1000 to 9000 and the profile has no coins, so the select button can only come from the new
  // ownership.
  for (int i = 1; i <= 9; ++i) {
    screen->Next();
    EXPECT_TRUE(Shown(screen->selectButton)) << i;
    EXPECT_FALSE(Shown(screen->buyButton)) << i;
  }
}

TEST_F(MainMenuTest, DaySevenSetsTwentyFourLevelsAndRefreshesTheShownLevelScreen) {
  // 24 stands for a profile that already has the full count: the prize must still refresh the
  // screen and play the animation.
  for (int before : {1, 24}) {
    SetUp();
    PlayerPrefsHandler::SetUnlockedLevel(before);
    Build();
    auto* screen = MakeLevelScreen(24, true);
    // Button 23 is the last of the 24 and is free only when the count is already 24.
    ASSERT_EQ(Locked(screen->levelButtons[23].get()), before < 24);
    RunFrames(30);  // let the first animation end
    m->OnClaimPrizeDailyRewards(7);
    // The prize sets the count instead of adding to it, so both cases end at 24.
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 24);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 50000);
    for (auto& b : screen->levelButtons) EXPECT_FALSE(Locked(b.get())) << before;
    // The first step of a new animation writes 0.0, while a settled screen would still show 0.9.
    RunFrames(1);
    EXPECT_FLOAT_EQ(screen->levelButtons[0]->transform().localScale.value().x, 0.0f)
        << "the animation plays again";
    TearDown();
  }
}

TEST_F(MainMenuTest, UnknownDaysChangeNothing) {
  Build();
  // Counted after Build, because the first run writes default keys of its own, such as Sound and
  // Controls.
  size_t keys = prefs->Size();
  for (int day : {0, 8, -1}) m->OnClaimPrizeDailyRewards(day);
  EXPECT_EQ(prefs->Size(), keys);
  EXPECT_EQ(m->coinsText->text, "0");
  EXPECT_TRUE(Locked(m->coinsMode.get()));
}

TEST_F(MainMenuTest, PrizesReachOnlyAnActiveMenuAndOnlyOnce) {
  Build();
  engine::DailyRewards::ClaimPrizeEvent().Raise(1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000) << "one handler, not one per enable";
  m->gameObject().SetActive(false);
  engine::DailyRewards::ClaimPrizeEvent().Raise(1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000);
  // Showing the menu again must attach the handler once: the next prize brings 1000 to 2000, where
  // a doubled handler would give 3000.
  m->gameObject().SetActive(true);
  engine::DailyRewards::ClaimPrizeEvent().Raise(1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 2000);
  engine::Destroy(&m->gameObject());
  // The frame lets the removal take effect. A handler left behind would still pay, or run on an
  // object that is gone.
  RunFrames(1);
  engine::DailyRewards::ClaimPrizeEvent().Raise(1);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 2000);
}

TEST_F(MainMenuTest, CalendarClaimsArePaidByTheMenuOncePerDay) {
  using testsupport::ManualRewardClock;
  // Installed before the calendar exists, so that its first run already reads the set time.
  auto clock = ManualRewardClock::Install(*world, ManualRewardClock::At(20000, 9));
  Build();
  auto* calendar = Obj("DailyRewards")->AddComponent<engine::DailyRewards>();
  calendar->panel = Obj("DailyPanel", nullptr, false);
  RunFrames(1);
  calendar->ClaimPrize();
  // The second claim on the same day must add nothing to the 1000 of the first.
  calendar->ClaimPrize();
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000);
  clock->now = ManualRewardClock::At(20000, 3);  // set back to earlier the same day
  calendar->ClaimPrize();
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 1000);
  EXPECT_FALSE(PlayerPrefs::HasKey("Vehicle6"));
  // The next day leads to the second prize, the vehicle. The test never calls the menu here, so
  // the prize has to reach it from the calendar.
  clock->now = ManualRewardClock::At(20001);
  calendar->ClaimPrize();
  EXPECT_EQ(PlayerPrefs::GetInt("Vehicle6"), 1);
}

// ---- Splash

TEST_F(MainMenuTest, SplashLoadsTheMenuBehindTheLoadingScreenAfterItsDelay) {
  world->RegisterScene("MainMenu", 1, [] { engine::GameObject::Create("menu"); });
  auto* s = Obj("splash")->AddComponent<game::SceneSwitch_Varnok>();
  s->time = 2;
  // 1.9 and then 2.1 seconds bracket the delay of 2: no request before it and exactly one after.
  RunGameSeconds(1.9);
  EXPECT_TRUE(engine::LoadingScreen::Requests().empty());
  RunGameSeconds(0.2);
  EXPECT_EQ(engine::LoadingScreen::Requests(), std::vector<std::string>{"MainMenu"});
}

}  // namespace
