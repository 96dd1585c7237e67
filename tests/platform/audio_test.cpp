/*
 * Checks how an audio source turns clips into voices on the installed backend: one main voice that
 * Play replaces, and one-shots that overlap it. A recording backend keeps the voices that were
 * started and those still live, so tests can compare the source's own view with what the backend
 * received. Volume, pitch and position are followed from the source to voices already playing. The
 * last test runs without the recorder to cover the default backend.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include "support/audio_double.h"
#include "support/world_fixture.h"

namespace {

using engine::AudioSource;
using engine::GameObject;

class AudioSourceTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Installed after the base SetUp, because a new world starts without this backend, and before
    // any clip is played, so that no voice escapes the recording.
    audio = &testsupport::RecordingAudio::Install();
    source = GameObject::Create("sfx")->AddComponent<AudioSource>();
  }
  testsupport::RecordingAudio* audio = nullptr;
  AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, OneShotsOverlapAndStopTogether) {
  source->clip = engine::MakeClip("music", 10);
  source->Play();
  source->PlayOneShot(engine::MakeClip("click", 1));
  source->PlayOneShot(engine::MakeClip("coin", 1));
  EXPECT_EQ(audio->LiveOn("sfx").size(), 3u);
  ASSERT_EQ(source->PlayingClips().size(), 3u);
  EXPECT_EQ(source->PlayingClips()[0]->name, "music");

  // One Stop ends the main voice and both one-shots.
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(audio->LiveOn("sfx").empty());
}

TEST_F(AudioSourceTest, PlayReplacesTheMainVoiceButNotOneShots) {
  source->PlayOneShot(engine::MakeClip("click", 5));
  source->clip = engine::MakeClip("win", 5);
  source->Play();
  source->clip = engine::MakeClip("ambient", 5);
  source->Play();
  // The backend's history still names "win", whose voice was cut off by the second Play; the live
  // list below no longer does.
  EXPECT_EQ(audio->StartedOn("sfx"), (std::vector<std::string>{"click", "win", "ambient"}));
  std::vector<std::string> live;
  for (auto& v : audio->LiveOn("sfx")) live.push_back(v.clip);
  EXPECT_EQ(live, (std::vector<std::string>{"click", "ambient"}));
}

// Time scale 0 freezes the game, yet voices run on real time: at 0.4 s both are live, at 0.6 s the
// 0.5 s one-shot has ended and only the looping clip remains.
TEST_F(AudioSourceTest, VoicesEndAfterTheirClipInRealTimeEvenWhenTheGameIsFrozen) {
  world->SetTimeScale(0);
  source->PlayOneShot(engine::MakeClip("short", 0.5f));
  source->clip = engine::MakeClip("loop", 0.5f);
  source->loop = true;
  source->Play();
  RunSeconds(0.4);
  EXPECT_EQ(source->PlayingClips().size(), 2u);
  RunSeconds(0.2);
  ASSERT_EQ(source->PlayingClips().size(), 1u);
  EXPECT_EQ(source->PlayingClips()[0]->name, "loop");
}

TEST_F(AudioSourceTest, VolumeIsClampedAndReachesVoicesAlreadyPlaying) {
  source->PlayOneShot(engine::MakeClip("a", 5), 0.5f);
  source->SetVolume(0.5f);
  // The voice gets the one-shot's own scale times the source volume, 0.5 * 0.5 = 0.25, although it
  // started before the volume changed.
  EXPECT_FLOAT_EQ(audio->voices.back().volume, 0.25f);
  source->SetVolume(3.0f);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
  source->SetVolume(-1.0f);
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
}

TEST_F(AudioSourceTest, InactiveSourcesAreSilentAndDisablingStopsPlayback) {
  source->clip = engine::MakeClip("music", 10);
  source->Play();
  source->gameObject().SetActive(false);
  EXPECT_TRUE(audio->LiveOn("sfx").empty());
  source->Play();
  source->PlayOneShot(engine::MakeClip("click"));
  EXPECT_FALSE(source->isPlaying());
  // The single entry is the music from before the object was deactivated; the two later calls
  // started nothing.
  EXPECT_EQ(audio->StartedOn("sfx").size(), 1u);
}

TEST_F(AudioSourceTest, GlobalVolumeIsClampedAndKeptByTheBackend) {
  engine::AudioListener::SetVolume(0);
  EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
  engine::AudioListener::SetVolume(2);
  EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
  // The backend receives the clamped values, so the request for 2 arrives as 1.
  EXPECT_EQ(audio->masterWrites, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(AudioSourceTest, AWorldSourceTellsWhereItIsAndPitchReachesItsVoices) {
  source->spatial = true;
  source->transform().SetPosition({1, 0, 2});
  source->clip = engine::MakeClip("engine", 0);
  source->Play();
  source->SetPitch(1.5f);
  ASSERT_EQ(audio->voices.size(), 1u);
  EXPECT_TRUE(audio->voices[0].spatial);
  EXPECT_EQ(audio->voices[0].position, engine::Vec3(1, 0, 2));
  EXPECT_FLOAT_EQ(audio->voices[0].pitch, 1.5f);
  source->transform().SetPosition({5, 0, 5});
  // A moved source passes its new position on to its voices as frames run.
  RunFrames(1);
  EXPECT_EQ(audio->voices[0].position, engine::Vec3(5, 0, 5));
  // Pitch has an upper limit of 4, so 100 is cut down to it.
  source->SetPitch(100);
  EXPECT_FLOAT_EQ(source->pitch(), 4.0f);
}

TEST_F(AudioSourceTest, AClipPlayedAtAPointIsHeardThereAndLeavesNothingBehind) {
  // Counted with the fixture's own source already present. The sound needs a temporary object,
  // which must be gone once the 0.5 s clip is over.
  const size_t before = world->ObjectCount();
  AudioSource::PlayClipAtPoint(engine::MakeClip("boom", 0.5f), {3, 0, 4});
  ASSERT_EQ(audio->voices.size(), 1u);
  EXPECT_TRUE(audio->voices[0].spatial);
  EXPECT_EQ(audio->voices[0].position, engine::Vec3(3, 0, 4));
  RunSeconds(0.6);
  EXPECT_EQ(world->ObjectCount(), before);
}

// Uses no fixture, so it makes its own world and leaves the backend uninstalled. The default one
// plays nothing but still remembers the volume.
TEST(AudioDefaults, ASilentBackendIsUsedWhenNoneIsInstalled) {
  engine::World::Fresh();
  engine::AudioListener::SetVolume(0.3f);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 0.3f);
  engine::World::Fresh();
  EXPECT_FLOAT_EQ(engine::AudioListener::volume(), 1.0f);  // a new world starts at full volume
}

}  // namespace
