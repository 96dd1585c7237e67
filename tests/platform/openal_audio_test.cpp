/*
 * Checks the OpenAL backend by ear: the tests build audio sources in a small world, render the mix
 * from a loopback device and measure its level, peak or zero crossings. A change to a source or
 * the camera is made first, a frame then lets the backend take it up, and only after that is the
 * sound measured. Where a test is about limits, it also reads how many sources and voices the
 * backend holds. The listener is the fixture's camera, so where it stands and faces decides what
 * spatial sources sound like.
 */
#include "platform/audio/openal_audio.h"

#include <gtest/gtest.h>

#include "platform/audio/engine_sound.h"
#include "platform/physics.h"
#include "platform/vehicle_kit.h"
#include "support/loopback_audio.h"
#include "support/world_fixture.h"

namespace {

using engine::AudioSource;
using engine::GameObject;
using engine::Vec3;
using testsupport::kSilent;
using testsupport::Render;
using testsupport::ToneClip;

class OpenAlAudioTest : public testsupport::WorldTest {
 protected:
  // The world must exist before the camera is created in it. If no loopback device can be had, the
  // fatal assertion ends SetUp and the test body is not run.
  void SetUp() override {
    WorldTest::SetUp();
    audio = testsupport::InstallLoopback();
    ASSERT_TRUE(audio);
    camera = GameObject::Create("Camera")->AddComponent<engine::Camera>();
  }
  AudioSource* Source(const std::string& name, Vec3 at = Vec3{0.0f}, bool spatial = false) {
    auto* s = GameObject::Create(name)->AddComponent<AudioSource>();
    s->transform().SetPosition(at);
    s->spatial = spatial;
    return s;
  }
  // A frame for the backend to catch up, then what the next stretch sounds like.
  testsupport::Mix Hear(double seconds = 0.1) {
    RunFrames(1);
    Render(*audio, 0.05);  // gain changes glide in over a few milliseconds
    return Render(*audio, seconds);
  }
  std::shared_ptr<engine::OpenAlAudio> audio;
  engine::Camera* camera = nullptr;
};

TEST_F(OpenAlAudioTest, APlayedClipIsHeardAndTheGlobalVolumeSilencesEverything) {
  auto* music = Source("music");
  music->clip = ToneClip("tone", 0);
  music->Play();
  EXPECT_GT(Hear().Rms(), 0.1);

  // The clip is not played again after this: hearing it once the volume is back at 1 shows that it
  // was muted, not stopped.
  engine::AudioListener::SetVolume(0);
  EXPECT_LT(Hear().Rms(), kSilent);
  engine::AudioListener::SetVolume(1);
  EXPECT_GT(Hear().Rms(), 0.1);

  music->Stop();
  EXPECT_LT(Hear().Rms(), kSilent);
  EXPECT_EQ(audio->sourcesInUse(), 0);
}

TEST_F(OpenAlAudioTest, AClipWithoutSamplesIsSilentAndTakesNoSource) {
  auto* s = Source("s");
  s->clip = engine::MakeClip("placeholder", 1);
  s->Play();
  EXPECT_TRUE(s->isPlaying());  // the game still sees it play
  EXPECT_LT(Hear().Rms(), kSilent);
  EXPECT_EQ(audio->sourcesInUse(), 0);
}

// The listener is the active camera: a sound is louder in the ear on its side, and turning the
// camera round swaps the sides; a world sound follows its object.
TEST_F(OpenAlAudioTest, AWorldSoundIsLouderOnItsSideOfTheCamera) {
  struct Case {
    float cameraYaw;
    float sourceX;
    int louder;  // 0 left, 1 right
  };
  for (const Case c : {Case{0, -10, 0}, Case{0, 10, 1}, Case{180, -10, 1}}) {
    SCOPED_TRACE(testing::Message() << "yaw " << c.cameraYaw << " x " << c.sourceX);
    camera->transform().SetEulerAngles({0, c.cameraYaw, 0});
    auto* s = Source("beside", {c.sourceX, 0, 0}, true);
    s->clip = ToneClip("tone", 0);
    s->Play();
    auto mix = Hear();
    // The louder ear must have over twice the level of the other; 1 - louder picks that other
    // channel.
    EXPECT_GT(mix.Rms(c.louder), 2 * mix.Rms(1 - c.louder));
    // The object stays in the world, so without this its tone would mix into the next case's
    // measurement.
    s->Stop();
  }
}

TEST_F(OpenAlAudioTest, AWorldSoundFollowsItsObjectAndFadesWithDistance) {
  auto* s = Source("car", {-10, 0, 0}, true);
  s->clip = ToneClip("tone", 0);
  s->Play();
  auto left = Hear();
  EXPECT_GT(left.Rms(0), 2 * left.Rms(1));
  s->transform().SetPosition({10, 0, 0});
  auto right = Hear();
  EXPECT_GT(right.Rms(1), 2 * right.Rms(0));

  // Both spots lie straight ahead, so only the distance differs between the two levels.
  s->transform().SetPosition({0, 0, 8});
  double near = Hear().Rms();
  s->transform().SetPosition({0, 0, 80});
  double far = Hear().Rms();
  EXPECT_NEAR(far / near, 0.1, 0.03);  // ten times the distance, a tenth of the level

  s->spatial = false;  // music and interface sounds ignore where their object is
  s->Play();
  // The object is still at z 80, where it had just faded to a tenth; matching the level heard at z
  // 8 shows that distance no longer counts.
  EXPECT_NEAR(Hear().Rms(), near, near * 0.1);
}

TEST_F(OpenAlAudioTest, AnEngineLoopRisesInPitchAndLevelWithTheCarsSpeed) {
  auto* car = GameObject::Create("Car");
  auto* body = car->AddComponent<engine::Rigidbody>();
  auto* kit = car->AddComponent<engine::ArcadeCar>();
  kit->maxSpeed = 30;
  kit->acceleration = 0;  // holds whatever speed it is given
  auto* engine = car->AddComponent<engine::EngineSound>();
  engine->engineClip = ToneClip("engine", 0, 200);
  // Riding along keeps the listener at the same offset from the engine, so a change in level comes
  // from the car's speed and not from distance.
  camera->transform().SetParent(&car->transform(), false);
  camera->transform().localPosition = {0, 2, -6};
  RunFrames(1);

  auto idle = Hear(0.5);
  body->SetVelocity(car->transform().forward() * 30.0f);
  auto top = Hear(0.5);
  // Crossings scale with playback pitch, so the clip's own frequency cancels out of the ratio.
  EXPECT_NEAR(top.CrossingsPerSecond() / idle.CrossingsPerSecond(),
              engine->topPitch / engine->idlePitch, 0.1);
  EXPECT_GT(top.Rms(), 1.5 * idle.Rms());
}

TEST_F(OpenAlAudioTest, AOneShotEndsAndGivesBackItsSource) {
  auto* s = Source("sfx");
  s->PlayOneShot(ToneClip("blip", 0.2f));
  s->PlayOneShot(ToneClip("blip", 0.2f));  // overlapping, on one source object
  RunFrames(1);
  EXPECT_EQ(audio->sourcesInUse(), 2);
  // The 0.2 s clips run out in the rendered audio first; the frames after it give the backend the
  // chance to notice and release them.
  Render(*audio, 0.3);
  RunSeconds(0.3);
  EXPECT_EQ(audio->sourcesInUse(), 0);
  EXPECT_EQ(audio->voices(), 0);
  EXPECT_LT(Hear().Rms(), kSilent);
}

TEST_F(OpenAlAudioTest, SixtyFourSoundsAtOnceAllMixWithTheNewestOneShot) {
  ASSERT_GE(audio->sourceLimit(), 64);
  for (int i = 0; i < 63; ++i) {
    // Nine to a row: x runs from -4 to 4 and i / 9 is a whole-number division, so z runs from 0 to
    // 6.
    auto* s = Source("loop " + std::to_string(i), {float(i % 9) - 4, 0, float(i / 9)}, true);
    s->clip = ToneClip("tone", 0, 200.0f + 10.0f * float(i));
    s->SetVolume(0.2f);
    s->Play();
  }
  auto* newest = Source("newest");
  newest->PlayOneShot(ToneClip("shot", 0.5f, 3000), 0.2f);
  EXPECT_EQ(audio->sourcesInUse(), 64);
  EXPECT_EQ(audio->voices(), 64);
  auto mix = Hear();
  EXPECT_GT(mix.Rms(), 0.05);
  EXPECT_LE(mix.Peak(), 1.0f);
  EXPECT_TRUE(newest->isPlaying());
}

TEST_F(OpenAlAudioTest, MoreSoundsThanSourcesDropTheQuietestAndALoopComesBack) {
  // The fixture's device is let go before one with only eight sources takes its place.
  audio.reset();
  engine::OpenAlOptions few;
  few.maxSources = 8;
  audio = testsupport::InstallLoopback(few);
  ASSERT_TRUE(audio);
  ASSERT_EQ(audio->sourceLimit(), 8);
  std::vector<AudioSource*> loops;
  for (int i = 0; i < 8; ++i) {
    auto* s = Source("loop " + std::to_string(i));
    s->clip = ToneClip("tone", 0, 300.0f + 50.0f * float(i));
    // Volumes climb from 0.2 to 0.9, which makes the first loop the quietest and the last the
    // loudest.
    s->SetVolume(0.2f + 0.1f * float(i));
    s->Play();
    loops.push_back(s);
  }
  auto* sfx = Source("sfx");
  sfx->PlayOneShot(ToneClip("shot", 2), 0.5f);  // the 0.2 loop gives way
  EXPECT_EQ(audio->sourcesInUse(), 8);
  EXPECT_EQ(audio->voices(), 9);                   // the dropped loop waits
  sfx->PlayOneShot(ToneClip("whisper", 2), 0.1f);  // quieter than all: not heard
  EXPECT_EQ(audio->voices(), 9);
  // These are refused like the whisper, yet the log may mention dropping only once, however many
  // sounds are lost.
  for (int i = 0; i < 20; ++i) sfx->PlayOneShot(ToneClip("more", 2), 0.05f);
  int told = 0;
  for (auto& line : LogLines()) told += line.find("the quietest are dropped") != std::string::npos;
  EXPECT_EQ(told, 1);

  loops.back()->Stop();  // a source frees: the waiting loop takes it
  RunFrames(1);
  EXPECT_EQ(audio->sourcesInUse(), 8);
  // Nine voices less the stopped one: the loops at 0.3 to 0.8, the shot, and the 0.2 loop that has
  // its source back.
  EXPECT_EQ(audio->voices(), 8);
  EXPECT_GT(Hear().Rms(), 0.1);
}

}  // namespace
