/*
 * Checks the replay format by round trip and by refusal. Sample() builds a run in memory, Encode
 * turns it into bytes, and Decode gives back either an equal Replay or nothing plus an error text.
 * Writer produces the same bytes frame by frame into a file. The refusal tests start from those
 * good bytes, or from a Sample() with one bad field, so each failure has a single cause.
 */
#include "platform/replay_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace {

using namespace engine::replay;
using engine::InputSample;
using engine::KeyCode;

// Passes the length along with the pointer, so zero bytes inside the text do not end the input.
std::optional<Replay> DecodeText(const std::string& bytes, std::string& error) {
  return Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error);
}

// A small run that uses every part of the format.
Replay Sample() {
  Replay r;
  r.header.gameVersion = "1.2.3";
  r.header.seed = 4000000000u;
  r.header.host = HostKind::Window;
  r.header.scene = "TestBed";
  r.header.screenWidth = 1280;
  r.header.screenHeight = 720;
  r.header.watchFrom = 300;
  // The explicit length 3 keeps the zero byte; built from the bare literal, the string would stop
  // after "a".
  r.header.profile = {{"Coins", int32_t{-5}}, {"Volume", 0.25f}, {"Name", std::string("a\0b", 3)}};
  // 300 bytes is more than a one-byte length could count, and 0x89 lies outside ASCII, so the
  // contents must be carried as raw bytes.
  r.header.files = {{"cache.json", "{}"}, {"icon.png", std::string(300, '\x89')}};
  r.header.digestParts = {"scene", "coins"};
  InputSample held;
  held.held = {KeyCode::W, KeyCode::Mouse0};
  held.down = {KeyCode::W};
  held.buttonsHeld = {"Fire1"};
  held.buttonsDown = {"Fire1"};
  held.pointer = {12.5f, -3.0f};
  held.gamepad.connected = 1;
  held.gamepad.leftX = -0.5f;
  held.gamepad.rightTrigger = 1.0f;
  held.gamepad.held = {engine::GamepadButton::South};
  held.gamepad.down = {engine::GamepadButton::South};
  InputSample up;
  up.up = {KeyCode::W};
  up.buttonsUp = {"Fire1"};
  // Frames refer to these by index: the second and third frames share sample 1, and the last takes
  // sample 2.
  r.samples = {InputSample{}, held, up};
  Frame f;
  f.step = 1.0f / 60;
  f.events = {Press{Press::When::BeforeFrame, "Menu/Play", 0, false, 0}, ClockRead{-86400}};
  f.digest = Digest{{"Menu", std::string(4, '\0')}};
  r.frames.push_back(f);
  f = Frame{};
  f.step = 1.0f / 60;
  f.sample = 1;
  f.events = {Press{Press::When::InFrame, "Settings/Music", 3, true, 0.75f},
              HttpDone{7, false, 404, "HTTP 404", std::string(200, 'x')}, PingDone{2, 1}};
  r.frames.push_back(f);
  f = Frame{};
  f.step = 0.05f;
  f.sample = 1;  // held as before
  r.frames.push_back(f);
  // f is not reset this time, so the last frame also has a step of 0.05.
  f.sample = 2;
  f.events = {HttpDone{8, true, 0, "", ""}};
  f.digest = Digest{{"GamePlay", "abcd"}};
  r.frames.push_back(f);
  return r;
}

TEST(ReplayFileTest, WhatIsWrittenReadsBackTheSameAndTheWriterWritesWhatEncodeMakes) {
  const Replay r = Sample();
  const std::string bytes = Encode(r);
  std::string error;
  auto back = DecodeText(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->header, r.header);
  ASSERT_EQ(back->frames.size(), r.frames.size());
  // Steps are compared for exact equality, so 1/60 must come back without any rounding.
  for (size_t i = 0; i < r.frames.size(); ++i) {
    EXPECT_EQ(back->frames[i].events, r.frames[i].events) << i;
    EXPECT_EQ(back->frames[i].digest, r.frames[i].digest) << i;
    EXPECT_EQ(back->frames[i].step, r.frames[i].step) << i;
  }
  // The repeated sample is stored once, and each frame reads the one it read.
  EXPECT_EQ(back->samples.size(), 3u);
  EXPECT_EQ(back->frames[2].sample, back->frames[1].sample);
  EXPECT_EQ(back->samples[back->frames[1].sample].buttonsHeld.count("Fire1"), 1u);
  EXPECT_EQ(back->samples[back->frames[1].sample].pointer.x, 12.5f);
  EXPECT_EQ(back->samples[back->frames[3].sample].up.count(KeyCode::W), 1u);
  const auto& pad = back->samples[back->frames[1].sample].gamepad;
  EXPECT_EQ(pad.connected, 1);
  EXPECT_EQ(pad.leftX, -0.5f);
  EXPECT_EQ(pad.rightTrigger, 1.0f);
  EXPECT_EQ(pad.down.count(engine::GamepadButton::South), 1u);
  // Only some sample fields are compared above; encoding again also exposes a difference in any
  // other field that reaches the bytes.
  EXPECT_EQ(Encode(*back), bytes);

  testsupport::TempDir tmp("carcombat_replayfile");
  const auto file = tmp.path() / "r.ccr";
  std::string why;
  auto w = Writer::Create(file, r.header, why);
  ASSERT_TRUE(w) << why;
  // Each frame hands over its full sample. The second and third pass the same one, which the
  // writer must store as Encode does for the files to match.
  for (const auto& f : r.frames) w->AddFrame(f, &r.samples[f.sample]);
  // The file is compared only after Finish, when the writer has completed it.
  ASSERT_TRUE(w->Finish());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
  EXPECT_EQ(w->bytesWritten(), bytes.size());
}

TEST(ReplayFileTest, EveryCutOfAWholeFileIsRefused) {
  const std::string bytes = Encode(Sample());
  // Starts at 0, so empty input is covered, and stops one byte short of the whole file.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::string error;
    EXPECT_FALSE(DecodeText(bytes.substr(0, n), error)) << n;
    EXPECT_FALSE(error.empty()) << n;
  }
}

TEST(ReplayFileTest, BytesNoWriterMakesAreRefusedWithWhy) {
  // Encode writes these bad values without complaint, so it is Decode that has to refuse them.
  Replay traversal = Sample();
  traversal.header.files[0].name = "../profile.db";
  Replay badStep = Sample();
  badStep.frames[0].step = 2.0f;
  const std::string whole = Encode(Sample());
  // Each row pairs altered bytes with a fragment of the expected error, so a refusal for another
  // reason fails. In the frame count row the last byte becomes 5, which contradicts the four
  // frames of Sample().
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"a data file outside its directory", Encode(traversal), "plain file name"},
      {"a step longer than a second", Encode(badStep), "step"},
      {"bytes after the end", whole + "x", "follow the end"},
      {"a wrong frame count", whole.substr(0, whole.size() - 1) + "\x05", "frame count"},
      {"unknown magic", "CCRX" + whole.substr(4), "not a carcombat replay"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeText(c.bytes, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// The fuzz target's corpus, read as the target reads it: refused with why, or read and written
// back stably.
TEST(ReplayFileTest, TheFuzzCorpusReadsWithoutHarm) {
  const auto dir =
      std::filesystem::path(CARCOMBAT_ASSET_DIR).parent_path() / "fuzz/corpus/replay_reader";
  int files = 0, accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    std::string error;
    auto r = DecodeText(bytes, error);
    ++files;
    if (!r) {
      EXPECT_FALSE(error.empty()) << entry.path();
      continue;
    }
    ++accepted;
    // Accepted bytes are not compared with the corpus file itself. What must hold is that one pass
    // through Encode settles the form: decoding and encoding once more changes nothing.
    const std::string once = Encode(*r);
    auto again = DecodeText(once, error);
    ASSERT_TRUE(again) << entry.path() << ": " << error;
    EXPECT_EQ(Encode(*again), once) << entry.path();
  }
  // Without these two checks, an empty directory or a decoder that refused everything would pass.
  EXPECT_GT(files, 0);
  EXPECT_GT(accepted, 0);
}

}  // namespace
