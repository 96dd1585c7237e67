// What a player hears of the scenes, mixed on the loopback device: the menu's music and the
// sound switch, the mission music and the pause screen, and the game's clips themselves.
#include <gtest/gtest.h>

#include <set>

#include "platform/audio/synth.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "scenes/content.h"
#include "scenes/scenes_fixture.h"
#include "scenes/sound_bank.h"
#include "support/audio_double.h"
#include "support/loopback_audio.h"

namespace {

using testsupport::kSilent;

class SoundHeardTest : public testsupport::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    audio = testsupport::InstallLoopback();
    ASSERT_TRUE(audio);
  }
  double Heard() {
    RunFrames(1);
    testsupport::Render(*audio, 0.05);
    return testsupport::Render(*audio, 0.25).Rms();
  }
  std::shared_ptr<engine::OpenAlAudio> audio;
};

TEST_F(SoundHeardTest, TheMenuPlaysMusicAndTheSoundSwitchSilencesIt) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  EXPECT_GT(Heard(), 0.01);
  ASSERT_TRUE(Press("OpenSettings"));
  ASSERT_TRUE(Press("SoundButton"));
  EXPECT_LT(Heard(), kSilent);
  ASSERT_TRUE(Press("SoundButton"));
  EXPECT_GT(Heard(), 0.01);
}

TEST_F(SoundHeardTest, TheMissionIsHeardAndThePauseScreenSilencesIt) {
  game::PlayerPrefsHandler::SetSelectedMode(0);
  game::PlayerPrefsHandler::SetSelectedLevel(0);
  world->LoadSceneNow(game::Constants::gamePlayName);
  EXPECT_GT(Heard(), 0.01);
  ASSERT_TRUE(Press("btnPasue"));
  EXPECT_LT(Heard(), kSilent);
  ASSERT_TRUE(Press("btnResume"));
  EXPECT_GT(Heard(), 0.01);
}

// A fight is heard from where it happens: every car's engine, the shots and their hits, a
// car's death and a window it breaks, each positioned; the money a kill brings is not.
TEST_F(SoundHeardTest, AFightsSoundsComeFromWhereTheyHappen) {
  auto& audio = testsupport::RecordingAudio::Install();
  game::PlayerPrefsHandler::SetSelectedMode(0);
  game::PlayerPrefsHandler::SetSelectedLevel(0);
  game::PlayerPrefsHandler::SetPlayerSelected(0);
  world->LoadSceneNow(game::Constants::gamePlayName);
  RunGameSeconds(20);
  auto enemies = world->FindWithTag("Enemy");
  ASSERT_FALSE(enemies.empty());
  auto* window = world->Find("Window");
  ASSERT_NE(window, nullptr);
  enemies.front()->transform().SetPosition(window->transform().position());
  RunFrames(3);
  auto* damage = enemies.back()->GetComponent<engine::Damage>();
  damage->ApplyDamage(damage->hitPoints);
  RunFrames(2);

  auto started = [&](const std::string& clip) {
    for (auto& v : audio.voices)
      if (v.clip == clip) return &v;
    return static_cast<testsupport::RecordingAudio::Voice*>(nullptr);
  };
  const std::string playerEngine = std::string("engine ") + game::content::kVehicles[0].name;
  for (const std::string& clip : {playerEngine, std::string("gun shot"), std::string("hit impact"),
                                  std::string("explosion"), std::string("glass break")}) {
    SCOPED_TRACE(clip);
    auto* v = started(clip);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->spatial);
  }
  EXPECT_TRUE(started(playerEngine)->loop);
  int engines = 0;
  for (auto& v : audio.LiveOn("Engine Sound")) engines += v.loop;
  EXPECT_EQ(engines, 1 + int(world->FindWithTag("Enemy").size()));
  ASSERT_NE(started("money rising"), nullptr);
  EXPECT_FALSE(started("money rising")->spatial);
}

// Every clip the game makes is there, clean and repeatable: heard, peak-normalised below full
// scale so nothing clips, and the same samples on every run.
TEST(SoundBank, EveryClipIsAudibleUnclippedAndTheSameEachTime) {
  auto names = game::scenes::sounds::Names();
  ASSERT_GE(names.size(), 25u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto a = game::scenes::sounds::Clip(name, 1.0f)->samples();
    auto b = game::scenes::sounds::Clip(name, 1.0f)->samples();
    ASSERT_TRUE(a && !a->data.empty());
    EXPECT_EQ(a->data, b->data);
    int peak = 0;
    for (int16_t v : a->data) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 0.3 * 32767);
    EXPECT_LT(peak, 0.9 * 32767);
  }
}

// Each car has an engine of its own, and its loop runs on through the seam without a click.
TEST(SoundBank, EachCarsEngineLoopIsItsOwnAndSeamless) {
  std::set<std::vector<int16_t>> voices;
  for (const char* car : {"Buggy", "Truck", "Racer"}) {
    SCOPED_TRACE(car);
    auto loop = game::scenes::sounds::EngineLoop(car);
    EXPECT_EQ(loop->length, 0.0f);  // plays until stopped
    auto s = loop->samples();
    ASSERT_TRUE(s && s->data.size() > 1000);
    voices.insert(s->data);
    int biggestStep = 0;
    for (size_t i = 1; i < s->data.size(); ++i)
      biggestStep = std::max(biggestStep, std::abs(s->data[i] - s->data[i - 1]));
    EXPECT_LE(std::abs(s->data.front() - s->data.back()), 2 * biggestStep);
  }
  EXPECT_EQ(voices.size(), 3u);
}

}  // namespace
