/*
 * Plays missions in a small combat scene and checks what GameController does with kills, the
 * player's death, pick-ups and HUD buttons. A test first stores the preferences and scene settings
 * it needs, then calls Start, which loads the scene with them; after that it calls the controller
 * directly and moves game time on with RunGameSeconds or RunFrames. Delayed steps are pinned by
 * checking just before and just after they are due. Results are read from the HUD objects, the
 * shared state, the stored preferences, the time scale, the log and the recorded sounds.
 */
#include "mission/game_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "actors/items.h"
#include "actors/kit_hooks.h"
#include "platform/loading_screen.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/combat_scene.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;

// SetUp only installs the recording audio and registers the scene; nothing is loaded until Start,
// so a test can still change coins, hit points or the kill target.
class GameControllerTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    audio = &testsupport::RecordingAudio::Install();
    scene.Register();
  }
  // Mode and level are stored before the load because the controller picks the level template from
  // them as the scene comes up. Calling it again reloads the scene, which is how the table-driven
  // tests begin each row afresh.
  void Start(int mode = 0, int level = 0) {
    PlayerPrefsHandler::SetSelectedMode(mode);
    PlayerPrefsHandler::SetSelectedLevel(level);
    scene.Load();
  }
  // Reports kills straight to the controller, so no enemy has to exist or die.
  void Kill(int n) {
    for (int i = 0; i < n; ++i) scene.controller().EnemyKilled();
  }
  // The player vehicle's death through the damage kit.
  void KillPlayer() { scene.playerDamage()->ApplyDamage(scene.playerDamage()->hitPoints); }
  // A missing object counts as hidden, so EXPECT_FALSE(Shown(...)) also passes for one that is
  // gone. Only the object's own flag is read, not its parents'.
  static bool Shown(const engine::Ref<GameObject>& obj) { return obj && obj->activeSelf(); }
  std::string Text(const engine::Ref<engine::Text>& t) { return t ? t->text : "<none>"; }

  testsupport::RecordingAudio* audio = nullptr;
  testsupport::CombatScene scene;
};

TEST_F(GameControllerTest, CreatesTheTemplateOfTheChosenModeAndLevel) {
  const struct {
    int mode, level;
    // An empty name stands for no level. Only mode 0 uses the level number here: mode 1 with level
    // 3 still gives "Survival". Modes 4 and -1, and level 5 in mode 0, match no template, and
    // without a level there is no player either.
    const char* expected;
  } cases[] = {{0, 0, "Level 0"}, {0, 3, "Level 3"}, {1, 3, "Survival"}, {2, 0, "Free"},
               {3, 0, "Cash"},    {4, 0, ""},        {-1, 0, ""},        {0, 5, ""}};
  for (auto c : cases) {
    Start(c.mode, c.level);
    EXPECT_EQ(scene.levelName(), c.expected) << c.mode << "/" << c.level;
    EXPECT_TRUE(Shown(scene.registry().environment)) << c.mode;  // shown in every case
    EXPECT_EQ(scene.player() != nullptr, std::string(c.expected) != "") << c.mode;
  }
}

TEST_F(GameControllerTest, StartShowsTheStoredBalanceAndTheHealthBar) {
  PlayerPrefsHandler::SetCoins(1234);
  scene.playerHitPoints = 80;
  Start(1);  // survival: 1080 of 1080
  EXPECT_EQ(Text(scene.hud().coinsText), "1234");
  EXPECT_FLOAT_EQ(scene.hud().healthSlider->value(), 1.0f);
  // The 80 hit points set above become 1080 in survival, so 540 of damage leaves 540 / 1080 = 0.5
  // on the bar.
  scene.playerDamage()->ApplyDamage(540);
  EXPECT_FLOAT_EQ(scene.hud().healthSlider->value(), 0.5f);  // refreshed by the hit hook
}

TEST_F(GameControllerTest, WinPaysPerKillShowsThePanelAndSlowsTheGame) {
  // Set before Start, so that nine kills fall one short and the tenth wins.
  scene.arcadeTarget = 10;
  PlayerPrefsHandler::SetCoins(500);
  Start(0, 0);
  Kill(9);
  EXPECT_FALSE(scene.state().isLevelWinCalledFlag);
  Kill(1);
  EXPECT_TRUE(scene.state().isLevelWinCalledFlag);
  EXPECT_FALSE(Shown(scene.hud().gamePlayHud));
  EXPECT_EQ(Text(scene.hud().totalKillText), "10");
  EXPECT_EQ(Text(scene.hud().killPopUpText), "10");
  EXPECT_EQ(audio->StartedOn("action").back(), "win");

  RunGameSeconds(0.45);
  EXPECT_TRUE(Shown(scene.hud().congratulationsTextGameObject));
  EXPECT_FALSE(Shown(scene.hud().gameWinPanel));
  // Now 0.45 + 1.9 = 2.35 s after the winning kill; the 0.1 s further down passes the 2.4 s mark
  // at which the reward is paid.
  RunGameSeconds(1.9);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 500);  // not yet: 2.4 s after the kill
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  RunGameSeconds(0.1);
  // Ten kills show 1000 as the kill reward and 11000 as the total, so 10000 comes on top of the
  // kills; with the 500 held before, the balance is 11500.
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 500 + 11000);
  EXPECT_EQ(Text(scene.hud().rewardKillTextLW), "1000");
  EXPECT_EQ(Text(scene.hud().totalKillTextLW), "10");
  EXPECT_EQ(Text(scene.hud().totalRewardGainTextLW), "11000");
  EXPECT_EQ(Text(scene.hud().coinsText), "11500");
  EXPECT_TRUE(Shown(scene.hud().gameWinPanel));
  EXPECT_FALSE(Shown(scene.hud().indicationCanvas));
  for (auto& l : scene.controller().weaponLaunchers) {
    EXPECT_FALSE(l->showCrosshair);
    EXPECT_FALSE(l->showHud);
  }
  // The loop above proves nothing over an empty list, so the list is checked too.
  EXPECT_FALSE(scene.controller().weaponLaunchers.empty());
  EXPECT_TRUE(Logged("Total Coins 11500"));
  EXPECT_TRUE(LoggedError("Level Win Called"));
  // The slow-down follows the payment and the panel, so it is looked for two frames later.
  RunFrames(2);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.3f);

  Kill(3);  // later kills start no second win
  RunGameSeconds(5);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 11500);
  EXPECT_EQ(CountLogged("Level Win Called"), 1);
}

TEST_F(GameControllerTest, OnlyWinningTheHighestUnlockedLevelUnlocksTheNext) {
  // Selected levels count from 0 and the unlocked level from 1: winning level 2 with 3 unlocked is
  // winning the highest one and gives 4, while replaying level 0 leaves 3 alone.
  const struct { int selected, unlocked, after; } cases[] = {{2, 3, 4}, {0, 3, 3}, {4, 5, 6}};
  for (auto c : cases) {
    PlayerPrefsHandler::SetUnlockedLevel(c.unlocked);
    Start(0, c.selected);
    // Two kills win here because arcadeTarget keeps the scene's own value; the 2.5 s then carry
    // the run past the sequence's step at 2.4 s.
    Kill(2);
    RunGameSeconds(2.5);
    EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), c.after) << c.selected;
  }
}

TEST_F(GameControllerTest, PlayerDeathAfterAWinStartsNoFail) {
  Start();
  Kill(2);
  // The win is already declared when the player dies, so the death must neither set the fail flag
  // nor bring up the fail panel over the win panel.
  KillPlayer();
  RunGameSeconds(4);
  EXPECT_FALSE(scene.state().isLevelFailedCalledFlag);
  EXPECT_FALSE(LoggedError("Level Fail Called"));
  EXPECT_FALSE(Shown(scene.hud().gameOverPanel));
  EXPECT_TRUE(Shown(scene.hud().gameWinPanel));
}

TEST_F(GameControllerTest, FailSequenceFreezesTheGame3Point4SecondsAfterTheDeath) {
  PlayerPrefsHandler::SetCoins(70);
  PlayerPrefsHandler::SetUnlockedLevel(1);
  Start();
  // The flag, the log line, the hidden HUD and both sounds are checked before any game time
  // passes: they belong to the death itself, while the panels wait for the sequence.
  KillPlayer();
  EXPECT_TRUE(scene.state().isLevelFailedCalledFlag);
  EXPECT_TRUE(LoggedError("Level Fail Called"));
  EXPECT_FALSE(Shown(scene.hud().gamePlayHud));
  EXPECT_EQ(audio->StartedOn("action").back(), "fail");
  EXPECT_EQ(audio->StartedOn("bg").back(), "panel music");
  RunGameSeconds(2.5);
  EXPECT_TRUE(Shown(scene.hud().tryAgainTextGameObject));
  EXPECT_TRUE(Shown(scene.hud().gameOverPanel));
  EXPECT_FALSE(Shown(scene.hud().levelFailEffectsContainer));
  // This brings the time to 3.35 s after the death, with the game still at full speed; the next
  // 0.1 s crosses 3.4 s.
  RunGameSeconds(0.85);
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  RunGameSeconds(0.1);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.0f);
  // More than enough kills to win, yet coins and unlocked level must stay as they were stored.
  Kill(5);  // a kill after the fail declares no win
  EXPECT_FALSE(scene.state().isLevelWinCalledFlag);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 70);
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 1);
}

TEST_F(GameControllerTest,
       LeavingJustBeforeAnEndSequenceChangesTheTimeScaleStartsTheNextSceneAtOne) {
  // The loader keeps the old scene for a few frames; the press comes that many frames or fewer
  // before the sequence's own time-scale step.
  const struct {
    const char* what;
    bool win;
    const char* button;
    const char* scene;
  } cases[] = {{"failed, retry", false, "btnRetry", "GamePlay"},
               {"failed, main menu", false, "btnMainMenu", "MainMenu"},
               {"won, pause then retry", true, "btnRetry", "GamePlay"},
               {"won, pause then next", true, "btnNext", "GamePlay"}};
  for (auto c : cases) {
    // One, two and three frames are each tried, because the sequence's step then falls on a
    // different frame of the scene change.
    for (int framesBefore = 1; framesBefore <= 3; ++framesBefore) {
      SCOPED_TRACE(std::string(c.what) + ", frames before: " + std::to_string(framesBefore));
      engine::Time::SetTimeScale(1);  // each case on its own, whatever the one before left
      Start();
      if (c.win)
        Kill(2);
      else
        KillPlayer();
      // The win sequence slows the game 2.4 s after the kill, the fail sequence freezes it 3.4 s
      // after the death.
      RunGameSeconds((c.win ? 2.4 : 3.4) - framesBefore * kStep);
      // Makes sure the step has not happened yet; otherwise the case would no longer test a press
      // made before it.
      ASSERT_FLOAT_EQ(world->timeScale(), 1.0f);
      if (c.win) scene.controller().BtnClick("btnPasue");
      scene.controller().BtnClick(c.button);
      // Ten frames cover both the scene change and the moment, at most three frames away, when the
      // old sequence would have changed the time scale.
      RunFrames(10);
      EXPECT_EQ(world->ActiveScene().name, c.scene);
      EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
    }
  }
}

TEST_F(GameControllerTest, PauseDropsToAlmostZeroAfterPointEightSecondsAndResumeRestores) {
  Start();
  auto& gc = scene.controller();
  gc.BtnClick("btnPasue");
  EXPECT_TRUE(Shown(scene.hud().pausePanel));
  EXPECT_FALSE(Shown(scene.hud().gamePlayHud));
  EXPECT_FALSE(Shown(scene.hud().indicationCanvas));
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  EXPECT_TRUE(scene.state().isGamePaused);
  ASSERT_EQ(gc.weaponLaunchers.size(), 1u);
  EXPECT_FALSE(gc.weaponLaunchers[0]->showCrosshair);
  // The pause has hidden the HUD and muted the sound at once, but time still runs at 0.75 s; at
  // 0.85 s the step due at 0.8 s has been made.
  RunGameSeconds(0.75);
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  RunGameSeconds(0.1);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.0001f);

  gc.BtnClick("btnResume");
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  EXPECT_TRUE(Shown(scene.hud().gamePlayHud));
  EXPECT_FALSE(Shown(scene.hud().pausePanel));
  EXPECT_TRUE(Shown(scene.hud().indicationCanvas));
  EXPECT_TRUE(gc.weaponLaunchers[0]->showCrosshair);
  EXPECT_TRUE(gc.weaponLaunchers[0]->showHud);
  EXPECT_FALSE(scene.state().isGamePaused);

  // This second pause is left after 0.5 s. The further second runs past 0.8 s, so a step still
  // pending from the pause would show as a slowed game.
  gc.BtnClick("btnPasue");  // resumed before the delayed step: it does not freeze the game later
  RunGameSeconds(0.5);
  gc.BtnClick("btnResume");
  RunGameSeconds(1);
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
}

TEST_F(GameControllerTest, SceneButtonsResetTimeAndLoadBehindTheLoadingScreen) {
  const struct {
    const char* button;
    const char* scene;
    int levelAfter;
    float volumeAfter;
  } cases[] = {{"btnRetry", "GamePlay", 2, 1},
               {"btnMainMenu", "MainMenu", 2, 1},
               {"btnNext", "GamePlay", 3, 1}};  // the pause's mute ends with every way out
  for (auto c : cases) {
    Start(0, 2);
    scene.controller().BtnClick("btnPasue");
    RunGameSeconds(1);
    scene.controller().BtnClick(c.button);
    // Time scale, volume and pause flag are checked before any frame runs: the button itself
    // resets them, not the new scene.
    EXPECT_FLOAT_EQ(world->timeScale(), 1.0f) << c.button;
    EXPECT_FLOAT_EQ(engine::AudioListener::volume(), c.volumeAfter) << c.button;
    EXPECT_FALSE(scene.state().isGamePaused);
    EXPECT_TRUE(engine::LoadingScreen::IsLoading());
    EXPECT_EQ(PlayerPrefsHandler::SelectedLevel(), c.levelAfter) << c.button;
    RunFrames(5);
    EXPECT_EQ(world->ActiveScene().name, c.scene) << c.button;
    EXPECT_FLOAT_EQ(world->timeScale(), 1.0f) << c.button;
    engine::AudioListener::SetVolume(1);
  }
  EXPECT_EQ(scene.levelName(), "Level 3");  // the next level was created on reload
}

TEST_F(GameControllerTest, LeavingOrResumingThePauseGivesTheVolumeTheSoundSettingAsksFor) {
  const struct {
    std::optional<int> sound;  // stored "Sound", unset for none
    // Only a stored 0 keeps the game mute; 1, another number such as 2 and no stored value at all
    // give full volume.
    float volume;
  } settings[] = {{1, 1.0f}, {0, 0.0f}, {2, 1.0f}, {std::nullopt, 1.0f}};
  for (auto s : settings) {
    for (const char* button : {"btnResume", "btnRetry", "btnMainMenu", "btnNext"}) {
      SCOPED_TRACE(std::string(button) + " with Sound " +
                   (s.sound ? std::to_string(*s.sound) : "unset"));
      if (s.sound)
        engine::PlayerPrefs::SetInt("Sound", *s.sound);
      else
        engine::PlayerPrefs::DeleteKey("Sound");
      // Loaded after the preference is written or deleted, so each of the 16 pairs of setting and
      // button begins with its own value.
      Start();
      scene.controller().BtnClick("btnPasue");
      EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.0f);
      scene.controller().BtnClick(button);
      EXPECT_FLOAT_EQ(engine::AudioListener::volume(), s.volume);
      RunFrames(5);
    }
  }
}

TEST_F(GameControllerTest, OffersFreezeOnTheNextFrameAndTheirButtonsResume) {
  Start();
  auto& gc = scene.controller();
  gc.IsNearToDieDangerHealthZone();
  EXPECT_TRUE(Shown(scene.hud().recoverHealthPannel));
  EXPECT_FALSE(Shown(scene.hud().playerControlsPanel));
  // The panel is up but time still runs; the freeze comes with the next frame.
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  RunFrames(1);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.0f);
  gc.BtnClick("btnNotNow");
  EXPECT_FALSE(Shown(scene.hud().recoverHealthPannel));
  EXPECT_TRUE(Shown(scene.hud().playerControlsPanel));
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  // The offer was used up by the first call, so this one must not open the panel again.
  gc.IsNearToDieDangerHealthZone();  // once per mission
  EXPECT_FALSE(Shown(scene.hud().recoverHealthPannel));

  auto* video = GameObject::Create("Video")->AddComponent<Items>();
  video->itemType = Items::ItemType::ShowRewardedVideo;
  gc.ItemPickUp(video, &video->gameObject(), 0);
  EXPECT_TRUE(Shown(scene.hud().watchVideoToGetReward));
  RunFrames(1);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.0f);
  gc.BtnClick("btnNotNowRewarded");
  EXPECT_FALSE(Shown(scene.hud().watchVideoToGetReward));
  EXPECT_TRUE(Shown(scene.hud().playerControlsPanel));
  EXPECT_FLOAT_EQ(world->timeScale(), 1.0f);
  RunFrames(3);
  // Turning the video down leaves its item lying there, unlike money and health items, which go
  // once picked up.
  EXPECT_NE(GameObject::Find("Video"), nullptr);  // the offer stays in the level
}

TEST_F(GameControllerTest, UnknownAndVideoButtonsDoNothing) {
  Start();
  // Names are matched exactly: "btnpasue" differs from the pause button only in a capital, and
  // "btnResume " from the resume button only in its trailing space.
  for (const char* name : {"btnWatchVideoHealth", "btnWatchVideoGranade", "btnWatchVideoGetReward",
                           "btnpasue", "", "btnResume "}) {
    scene.controller().BtnClick(name);
    EXPECT_TRUE(Shown(scene.hud().gamePlayHud)) << name;
    EXPECT_FALSE(Shown(scene.hud().pausePanel)) << name;
    EXPECT_FALSE(engine::LoadingScreen::IsLoading()) << name;
  }
}

TEST_F(GameControllerTest, MoneyItemsPayTheirAmountAndGoAfterPointThreeSeconds) {
  PlayerPrefsHandler::SetCoins(0);
  Start();
  auto& gc = scene.controller();
  const struct {
    Items::ItemType type;
    int amount;
    int coinsAfter;
    // The scene is loaded once, so the rows build on each other and their order matters: 5000,
    // then 5000 + 2000 = 7000, while the health row raises the kits from 1 to 2 and leaves the
    // coins alone.
    int healthKitsAfter;
  } cases[] = {{Items::ItemType::MoneyBriefcase, 5000, 5000, 1},
               {Items::ItemType::MoneyPack, 2000, 7000, 1},
               {Items::ItemType::Health, 0, 7000, 2},
               {static_cast<Items::ItemType>(7), 0, 7000, 2}};
  for (auto c : cases) {
    size_t sounds = audio->StartedOn("PickUpAudio").size();
    auto* item = GameObject::Create("Item")->AddComponent<Items>();
    item->itemType = c.type;
    gc.ItemPickUp(item, &item->gameObject(), c.amount);
    EXPECT_EQ(PlayerPrefsHandler::Coins(), c.coinsAfter);
    EXPECT_EQ(Text(scene.hud().coinsText), std::to_string(c.coinsAfter));
    EXPECT_EQ(scene.state().healthKitsAvailable, c.healthKitsAfter);
    bool known = static_cast<int>(c.type) < 4;
    EXPECT_EQ(audio->StartedOn("PickUpAudio").size(), sounds + (known ? 1 : 0));
    // Looked for at 0.25 s and again at 0.35 s, on either side of the 0.3 s at which a used item
    // goes.
    RunGameSeconds(0.25);
    EXPECT_NE(GameObject::Find("Item"), nullptr);
    RunGameSeconds(0.1);
    EXPECT_EQ(GameObject::Find("Item") != nullptr, !known) << static_cast<int>(c.type);
    // An item left in place would still answer Find("Item") in a row added after this one.
    if (!known) engine::Destroy(&item->gameObject());
    RunFrames(1);
  }
  EXPECT_TRUE(scene.registry().particleRewardOnMoneyBriefcasePickUp->activeSelf());
  EXPECT_EQ(scene.registry()
                .particleRewardOnHealthPickUp->GetComponent<engine::ParticleSystem>()
                ->playCount(),
            1);
}

TEST_F(GameControllerTest, RisingMoneyIsACopyGoneAfterTwoSeconds) {
  Start();
  scene.controller().MoveMoneyUpward();
  auto copies = [] {
    int n = 0;
    for (auto* o : engine::FindObjectsOfType<engine::ParticleSystem>())
      if (o->gameObject().name == "MoneyUpwords") ++n;
    return n;
  };
  // Counted by object name at 0, 1.9 and 2.1 s, so the copy's end is held to about two seconds.
  EXPECT_EQ(copies(), 1);  // the copy is active; the template stays hidden
  EXPECT_FALSE(scene.registry().particleMoneyUpwords->activeSelf());
  RunGameSeconds(1.9);
  EXPECT_EQ(copies(), 1);
  RunGameSeconds(0.2);
  EXPECT_EQ(copies(), 0);
}

TEST_F(GameControllerTest, KillRewardsAndDeathEffectsNeverDrawTheLastTemplate) {
  Start();
  auto* spot = GameObject::Create("Spot");
  spot->transform().SetPosition({3, 0, 4});
  // The templates are drawn at random, so one call would show little; 60 calls give the ones named
  // "Never" many chances to turn up.
  for (int i = 0; i < 60; ++i) {
    scene.controller().RewardOnKill(spot->transform());
    scene.controller().TriggerDeathParticleEffect(spot->transform());
  }
  int a = 0, b = 0, blasts = 0;
  for (auto* ps : engine::FindObjectsOfType<engine::ParticleSystem>()) {
    const auto& n = ps->gameObject().name;
    EXPECT_NE(n, "Reward Never");
    EXPECT_NE(n, "Blast Never");
    a += n == "Reward A";
    b += n == "Reward B";
    if (n == "Blast A") {
      ++blasts;
      EXPECT_EQ(ps->transform().parent(), &spot->transform());
    }
  }
  EXPECT_EQ(a + b, 60);
  // If both were equally likely, about 30 of each would come, give or take 4, so a bound of 10
  // leaves ample room for chance and still fails when one is hardly drawn.
  EXPECT_GT(a, 10);
  EXPECT_GT(b, 10);
  EXPECT_EQ(blasts, 60);
  RunGameSeconds(3.1);
  EXPECT_EQ(spot->transform().childCount(), 0);  // death effects go after 3 s
}

TEST_F(GameControllerTest, DamageNumbersGoToTheScreenPointOfTheHit) {
  Start();
  RunFrames(2);  // the camera has found the player and moved behind it
  auto* cam = scene.registry().mainCameraRccScript->camera();
  engine::Vec3 ahead = scene.player()->transform().position() + engine::Vec3(0, 1, 0);
  scene.controller().PlayDamageValueParticles(ahead);
  // Worked out with the same camera and before another frame runs, so the camera has not moved
  // since the number was placed.
  engine::Vec3 expect = cam->WorldToScreenPoint(ahead);
  int played = 0;
  for (auto& obj : scene.hud().damageValueParticles)
    if (obj->GetComponent<engine::ParticleSystem>()->playCount() == 1) {
      ++played;
      EXPECT_NEAR(glm::length(obj->transform().position() - expect), 0.0f, 1e-3f);
    }
  // Exactly one of the HUD's damage effects may play for a hit; the position is checked only for
  // the one that did.
  EXPECT_EQ(played, 1);
  EXPECT_NEAR(expect.x, cam->pixelWidth / 2.0f, 1.0f);  // the car is straight ahead
  EXPECT_GT(expect.z, 0.0f);
}

TEST_F(GameControllerTest, NosButtonAndRateUs) {
  Start();
  scene.controller().GetButtonDownNOSGas();
  EXPECT_TRUE(scene.state().NOSInputFlag);
  // Holding the button sets the flag at once, but the blur needs camera updates to come on and
  // narrow its focus size.
  RunFrames(3);  // the camera's third-person updates run the NOS blur
  EXPECT_TRUE(scene.registry().cameraBlur->enabled());
  EXPECT_LT(scene.registry().cameraBlur->focusSize, 64.0f);
  scene.controller().GetButtonUpNOSGas();
  EXPECT_FALSE(scene.state().NOSInputFlag);
}

TEST_F(GameControllerTest, ASecondControllerStepsAside) {
  Start();
  auto* first = &scene.controller();
  auto* second = GameObject::Create("Second")->AddComponent<GameController>();
  RunFrames(1);
  EXPECT_EQ(GameController::Instance(), first);
  // The second object stays and only loses its component, so it is looked up by name again; the
  // pointer from AddComponent must not be followed after that frame.
  EXPECT_EQ(GameObject::Find("Second")->GetComponent<GameController>(), nullptr);
  (void)second;
  int levels = 0;
  for (auto* l : engine::FindObjectsOfType<LevelController>()) levels += l != nullptr;
  EXPECT_EQ(levels, 1);  // it created no second level
}

TEST_F(GameControllerTest, AlternativeEndPanels) {
  PlayerPrefsHandler::SetUnlockedLevel(1);
  Start();
  // The log line is expected before any frame runs: StartCoroutine carries the sequence to its
  // first wait at once.
  scene.controller().StartCoroutine(scene.controller().GameSuccessPannel());
  EXPECT_TRUE(LoggedError("Level WIn 2bnd"));
  RunFrames(2);
  EXPECT_FLOAT_EQ(world->timeScale(), 0.3f);
  RunGameSeconds(3.1);
  EXPECT_TRUE(Shown(scene.hud().gameWinPanel));
  EXPECT_FALSE(Shown(scene.hud().playerControlsPanel));
  // Level 0 was won with 1 unlocked, the highest one, so this path unlocks the next level as the
  // usual win does.
  EXPECT_EQ(PlayerPrefsHandler::UnlockedLevel(), 2);

  Start();
  scene.controller().StartCoroutine(scene.controller().GameOverPannel());
  EXPECT_TRUE(scene.state().isLevelFailedCalledFlag);
  RunGameSeconds(3.1);
  EXPECT_TRUE(Shown(scene.hud().gameOverPanel));
  // This sequence leaves the win flag set along with the fail flag, unlike the fail that follows
  // the player's death.
  EXPECT_TRUE(scene.state().isLevelWinCalledFlag);
}

}  // namespace
}  // namespace game
