/*
 * Drives the two ad test screens by calling their button methods and checks which panels are
 * shown, when a placement starts and how the scenes change. The menu tests count started pings, as
 * a placement runs when its panel goes from hidden to shown. The game-play tests open the overlays
 * and go back. The last test walks through both scenes and uses a small component that notes the
 * active scene when its panel is hidden, which proves the order of hiding and unloading.
 */
#include "ads/ad_test_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/adscaller_varnok.h"
#include "ads_fixture.h"

namespace {

using game::AdLocation;
using game::AdsTest_Varnok;
using game::GamePlayTest_Varnok;

// Notes the scene that was active each time its object was hidden or unloaded.
struct HiddenIn : engine::Component {
  // Borrowed, and used without a check: it has to be set before the object is first disabled, and
  // the vector has to live as long as that can happen.
  std::vector<std::string>* into = nullptr;
  void OnDisable() override { into->push_back(engine::SceneManager::GetActiveScene().name); }
};

class AdTestScreensTest : public testsupport::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // The count is static and carries over from one test to the next, so it is set for each test.
    game::AdsIds_Varnok::adsCount = 1;  // not the first main-menu placement of the run
  }
  engine::GameObject* Panel(const char* name, bool shown) {
    auto* p = engine::GameObject::Create(name);
    p->SetActive(shown);
    return p;
  }
  engine::GameObject* PlacementPanel(const char* name, AdLocation location) {
    // The panel is hidden before the ad component is added, and the location is set while it is
    // still hidden. Otherwise a placement could start during the setup, or with the wrong
    // location.
    auto* p = Panel(name, false);
    p->AddComponent<game::Adscaller_Varnok>()->adLocation = location;
    return p;
  }
  // A panel that was not assigned or has been destroyed counts as not shown.
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }
};

TEST_F(AdTestScreensTest, MenuSidePlacesOnlyWhenAPanelGoesFromHiddenToShown) {
  AddProbe();
  auto* screen = engine::GameObject::Create("AdsTest")->AddComponent<AdsTest_Varnok>();
  screen->MainMenuPannel = PlacementPanel("MainMenu", AdLocation::MainMenu);
  screen->selectionPannel = PlacementPanel("Selection", AdLocation::Selection);
  RunFrames(2);  // nothing on first run or per frame
  EXPECT_TRUE(pings->started.empty());

  struct Step {
    void (AdsTest_Varnok::*press)();
    bool mainMenu, selection;
    size_t placements;  // so far
  } steps[] = {
      {&AdsTest_Varnok::BtnMainMenu, true, false, 1},
      {&AdsTest_Varnok::BtnMainMenu, true, false, 1},  // already shown: no second placement
      {&AdsTest_Varnok::BtnSelection, false, true, 2},
      {&AdsTest_Varnok::BtnSelection, false, true, 2},
      {&AdsTest_Varnok::BtnMainMenu, true, false, 3},
  };
  int i = 0;
  for (auto& s : steps) {
    SCOPED_TRACE(i++);
    (screen->*s.press)();
    // The placement needs a frame after the press before its ping is counted.
    RunFrames(1);
    EXPECT_EQ(Shown(screen->MainMenuPannel), s.mainMenu);
    EXPECT_EQ(Shown(screen->selectionPannel), s.selection);
    EXPECT_EQ(pings->started.size(), s.placements);
  }
  // From 1 in SetUp to 2: the two main-menu placements leave the count as it is.
  EXPECT_EQ(game::AdsIds_Varnok::adsCount, 2);  // the one selection placement counted
}

TEST_F(AdTestScreensTest, GamePlaySideOpensEachOverlayAndBackReturnsToPlay) {
  auto* screen = engine::GameObject::Create("GamePlayTest")->AddComponent<GamePlayTest_Varnok>();
  screen->pasuePannel = Panel("Pause", false);
  screen->gameOverPannel = Panel("GameOver", false);
  screen->gameSuccessPannel = Panel("Success", false);
  screen->gameOn = Panel("GameOn", true);

  struct Row {
    const char* what;
    void (GamePlayTest_Varnok::*press)();
    // Points at the screen's own field, so each check reads what the field refers to at that
    // moment.
    const engine::Ref<engine::GameObject>* opens;
  } rows[] = {
      {"pause", &GamePlayTest_Varnok::btnPause, &screen->pasuePannel},
      {"game over", &GamePlayTest_Varnok::btnGameOver, &screen->gameOverPannel},
      {"success", &GamePlayTest_Varnok::btnGameSuccess, &screen->gameSuccessPannel},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.what);
    (screen->*r.press)();
    EXPECT_TRUE(Shown(*r.opens));
    EXPECT_FALSE(Shown(screen->gameOn));
    screen->btnBack();
    EXPECT_TRUE(Shown(screen->gameOn));
    for (auto* o : {&screen->pasuePannel, &screen->gameOverPannel, &screen->gameSuccessPannel})
      EXPECT_FALSE(Shown(*o));
  }

  // Back with two overlays open at once closes both.
  screen->btnGameOver();
  // Opening a second overlay does not close the first, so both are up when Back is pressed.
  screen->btnGameSuccess();
  screen->btnBack();
  EXPECT_FALSE(Shown(screen->gameOverPannel));
  EXPECT_FALSE(Shown(screen->gameSuccessPannel));
  EXPECT_TRUE(Shown(screen->gameOn));
}

TEST_F(AdTestScreensTest, WalkFromTheMenuToPlayAndBackHidingTheOverlaysFirst) {
  std::vector<std::string> hiddenIn;
  world->RegisterScene(
      "MainMenu", 1, [] { engine::GameObject::Create("AdsTest")->AddComponent<AdsTest_Varnok>(); });
  world->RegisterScene("GamePlay", 2, [this, &hiddenIn] {
    AddProbe();
    auto* screen = engine::GameObject::Create("GamePlayTest")->AddComponent<GamePlayTest_Varnok>();
    screen->pasuePannel = PlacementPanel("Pause", AdLocation::Pause);
    screen->pasuePannel->AddComponent<HiddenIn>()->into = &hiddenIn;
    screen->gameOverPannel = Panel("GameOver", false);
    screen->gameSuccessPannel = Panel("Success", false);
    screen->gameOn = Panel("GameOn", true);
  });
  world->LoadSceneNow("MainMenu");

  engine::FindObjectOfType<AdsTest_Varnok>()->BtnGamePlay();
  // The scene change asked for by the button is carried out in the next frame.
  RunFrames(1);
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "GamePlay");

  auto* screen = engine::FindObjectOfType<GamePlayTest_Varnok>();
  ASSERT_NE(screen, nullptr);
  screen->btnPause();  // the pause placement freezes the game once its verdict is in
  RunFrames(1);
  EXPECT_EQ(world->timeScale(), 0.0f);

  screen->btnBackMainMenu();
  // Checked before another frame runs: the press itself hid the panel while GamePlay was still the
  // active scene.
  EXPECT_EQ(hiddenIn, std::vector<std::string>{"GamePlay"});  // hidden before anything unloads
  // The pause placement left the time scale at 0, and the test sets it back itself before the
  // frame that changes the scene.
  world->SetTimeScale(1);
  RunFrames(1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);
  EXPECT_EQ(hiddenIn.size(), 1u);  // already hidden: the unload does not disable it again
}

}  // namespace
