/*
 * Checks the game-play sound manager and the shared SoundManager through a recording audio double,
 * which tells the tests which clips were started on which object. Build registers and loads a
 * scene whose callback creates the clip container, the manager and its two sources. The manager
 * pointer is set there, so a test has to call Build before it uses manager, Bg or Action. Time
 * then moves on in frames or seconds, and the tests compare started clips, playing clips and
 * volumes. The last test needs no scene and creates its objects directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "actors/sound_manager.h"
#include "actors/sound_manger_gp.h"
#include "mission/game_objects_container.h"
#include "support/audio_double.h"
#include "support/world_fixture.h"

namespace {

using engine::AudioSource;
using engine::GameObject;
using game::SoundMangerGP;

std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds = 2) {
  return std::make_shared<engine::AudioClip>(name, seconds);
}

class SoundMangerGPTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    audio = &testsupport::RecordingAudio::Install();
    content = std::make_shared<game::PrefabsContainer>();
    content->bgSound = Clip("level music", 100);
    content->bgSoundPanels = Clip("panel music", 100);
    content->inGamePlaySounds = {Clip("horn"), Clip("siren")};
    content->levelWinSounds = {Clip("cheer"), Clip("fanfare"), Clip("never win")};
    content->levelFailSounds = {Clip("groan")};
  }
  // The scene: registry, manager with its two sources. maxBgSound as the scene sets it.
  void Build(float maxBg) {
    // A test may call Build again with another volume: maxBg is captured by value and manager is
    // pointed at the new scene's object, so references taken earlier from Bg or Action must not be
    // kept.
    world->RegisterScene("GamePlay", 2, [this, maxBg] {
      auto* shared = GameObject::Create("GameObjectsContainer");
      shared->AddComponent<game::GameObjectsContainer>()->prefabsContainer = content;
      auto* sound = GameObject::Create("SoundManagerGP");
      manager = sound->AddComponent<SoundMangerGP>();
      manager->maxBgSound = maxBg;
      // The object names "bg" and "action" are the keys by which the tests ask the recorder what
      // was started, so renaming them here breaks the StartedOn checks.
      manager->bgAudioSource =
          GameObject::Create("bg", &sound->transform())->AddComponent<AudioSource>();
      manager->actionSoundAudioSource =
          GameObject::Create("action", &sound->transform())->AddComponent<AudioSource>();
    });
    world->LoadSceneNow("GamePlay");
    RunFrames(1);
  }
  AudioSource& Bg() { return *manager->bgAudioSource; }
  AudioSource& Action() { return *manager->actionSoundAudioSource; }

  testsupport::RecordingAudio* audio = nullptr;
  std::shared_ptr<game::PrefabsContainer> content;
  SoundMangerGP* manager = nullptr;
};

TEST_F(SoundMangerGPTest, StartsTheLevelMusicAtItsTopVolume) {
  Build(0.6f);
  EXPECT_EQ(audio->StartedOn("bg"), (std::vector<std::string>{"level music"}));
  EXPECT_FLOAT_EQ(Bg().volume(), 0.6f);
  EXPECT_TRUE(Action().PlayingClips().empty());
}

TEST_F(SoundMangerGPTest, InGameSoundsEveryTenSecondsNeverTheLastClipAndHeldWhilePaused) {
  Build(1);
  RunGameSeconds(9.9);
  EXPECT_TRUE(audio->StartedOn("action").empty());
  RunGameSeconds(0.2);
  EXPECT_EQ(audio->StartedOn("action").size(), 1u);

  world->SetTimeScale(0);
  // RunSeconds moves on even at time scale 0. Thirty such seconds would be three intervals, yet no
  // clip may be added.
  RunSeconds(30);
  EXPECT_EQ(audio->StartedOn("action").size(), 1u);
  world->SetTimeScale(1);

  RunGameSeconds(200);
  auto started = audio->StartedOn("action");
  // About 210.1 game seconds have passed by now, so the ten-second marks from 10 to 210 give 21
  // clips.
  EXPECT_EQ(started.size(), 21u);
  for (auto& s : started) EXPECT_EQ(s, "horn");  // two clips: only the first is ever drawn
}

TEST_F(SoundMangerGPTest, InGameDrawsUseEveryClipButTheLast) {
  content->inGamePlaySounds = {Clip("a"), Clip("b"), Clip("c")};
  Build(1);
  RunGameSeconds(1000.5);
  std::map<std::string, int> counts;
  for (auto& s : audio->StartedOn("action")) ++counts[s];
  EXPECT_EQ(counts.size(), 2u);
  // About a hundred random draws fall on two clips, some fifty each; a bound of 20 leaves ample
  // room for chance.
  EXPECT_GT(counts["a"], 20);
  EXPECT_GT(counts["b"], 20);
}

TEST_F(SoundMangerGPTest, WinAndFailSwitchToPanelMusicAndANextInGameSoundReplacesThem) {
  Build(0.5f);
  RunGameSeconds(5);
  for (int i = 0; i < 20; ++i) manager->PlayLevelWinSound();
  for (auto& s : audio->StartedOn("action")) EXPECT_NE(s, "never win");
  EXPECT_EQ(Bg().PlayingClips()[0]->name, "panel music");
  EXPECT_FLOAT_EQ(Bg().volume(), 0.5f);

  manager->PlayLevelFailSound();
  // No frame runs between the last win sound and this fail sound, so a single playing clip shows
  // that the new sound replaced the old one instead of joining it.
  ASSERT_EQ(Action().PlayingClips().size(), 1u);
  EXPECT_EQ(Action().PlayingClips()[0]->name, "groan");

  RunGameSeconds(5.1);  // the chain goes on after the end of the mission
  // The clock stands at 10.1 s: the horn began at 10 s and lasts two seconds, so it is still
  // playing.
  ASSERT_EQ(Action().PlayingClips().size(), 1u);
  EXPECT_EQ(Action().PlayingClips()[0]->name, "horn");
}

TEST_F(SoundMangerGPTest, FadeStepsDownToSilenceAndBackUpToTheTop) {
  struct Case {
    float top;
    int stepsEachWay;
  } cases[] = {{1.0f, 10}, {0.25f, 3}};
  // A step is 0.1, cut off at either end. From a top of 0.25 the levels run 0.15, 0.05, 0, then
  // 0.1, 0.2, 0.25, and the seventh call gives 0.15 again.
  for (auto c : cases) {
    Build(c.top);
    std::vector<float> levels;
    for (int i = 0; i < 2 * c.stepsEachWay + 1; ++i) {
      manager->FadeInOoutSoundFunc();
      RunFrames(2);
      levels.push_back(Bg().volume());
    }
    EXPECT_FLOAT_EQ(levels[c.stepsEachWay - 1], 0.0f) << c.top;
    EXPECT_GT(levels[c.stepsEachWay - 2], 0.0f) << c.top;
    EXPECT_FLOAT_EQ(levels[2 * c.stepsEachWay - 1], c.top) << c.top;
    EXPECT_LT(levels[2 * c.stepsEachWay - 2], c.top) << c.top;
    EXPECT_NEAR(levels.back(), c.top - 0.1f, 1e-5f) << c.top;  // and down again
  }
}

TEST_F(SoundMangerGPTest, APausedGameHoldsTheFadeStep) {
  Build(1);
  world->SetTimeScale(0);
  RunFrames(1);
  manager->FadeInOoutSoundFunc();
  RunSeconds(2);
  EXPECT_FLOAT_EQ(Bg().volume(), 1.0f);
  world->SetTimeScale(1);
  // The step asked for during the pause is kept, not dropped: it takes effect once game time runs
  // again.
  RunFrames(2);
  EXPECT_NEAR(Bg().volume(), 0.9f, 1e-6f);
}

class SoundManagerTest : public testsupport::WorldTest {};

TEST_F(SoundManagerTest, OneShotsOverlapAndStopTogether) {
  auto& audio = testsupport::RecordingAudio::Install();
  auto* obj = GameObject::Create("SoundManager");
  auto* first = obj->AddComponent<game::SoundManager>();
  first->soundsAudioSource = GameObject::Create("sfx")->AddComponent<AudioSource>();
  first->bgAudioSource = GameObject::Create("music")->AddComponent<AudioSource>();
  GameObject::Create("second")->AddComponent<game::SoundManager>();
  ASSERT_EQ(game::SoundManager::instance.get(), first);  // the first one stays

  auto& sm = *game::SoundManager::instance;
  sm.PlayOneShotClip(engine::MakeClip("click", 1));
  sm.PlayOneShotClip(engine::MakeClip("coins", 3));
  EXPECT_EQ(audio.LiveOn("sfx").size(), 2u);
  sm.StopOneShotClip();
  EXPECT_TRUE(audio.LiveOn("sfx").empty());

  sm.SetSoundFx(0.3f);
  sm.SetMusicFx(0.7f);
  EXPECT_FLOAT_EQ(sm.soundsAudioSource->volume(), 0.3f);
  EXPECT_FLOAT_EQ(sm.bgAudioSource->volume(), 0.7f);

  engine::Destroy(obj);
  // The frame lets the destruction take effect before the next manager wakes and looks at the
  // instance.
  RunFrames(1);
  auto* next = GameObject::Create("next")->AddComponent<game::SoundManager>();
  EXPECT_EQ(game::SoundManager::instance.get(), next);  // a gone instance is replaced
}

}  // namespace
