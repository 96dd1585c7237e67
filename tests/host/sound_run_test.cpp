// The game's sound device as a player meets it: the window opens the default output (OpenAL
// Soft's wave writer stands in for a sound card), headless runs open none, and a missing or
// vanishing device leaves the game playing silent with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GameRun;
using testsupport::RunGame;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The float samples of a wave file the device wrote; empty when it is not one.
std::vector<float> WaveSamples(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> d((std::istreambuf_iterator<char>(in)), {});
  size_t pos = 12;
  uint16_t bits = 0;
  while (pos + 8 <= d.size()) {
    uint32_t size = 0;
    std::memcpy(&size, &d[pos + 4], 4);
    std::string id(&d[pos], 4);
    if (id == "fmt " && pos + 8 + 16 <= d.size()) std::memcpy(&bits, &d[pos + 8 + 14], 2);
    if (id == "data" && bits == 32) {
      size_t n = std::min<size_t>(size, d.size() - pos - 8) / 4;
      std::vector<float> out(n);
      std::memcpy(out.data(), &d[pos + 8], n * 4);
      return out;
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

class SoundRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  // The environment of a run whose default sound device writes to `file`.
  std::string Device(const std::string& file) {
    fs::path conf = tmp_.path() / "alsoft.conf";
    std::ofstream(conf) << "[wave]\n" << (file.empty() ? "" : "file = " + file + "\n");
    return "SDL_VIDEODRIVER=dummy ALSOFT_DRIVERS=wave ALSOFT_CONF=" + conf.string();
  }
  std::string DataDir() const { return " --data-dir " + tmp_.str(); }
  testsupport::TempDir tmp_{"carcombat_sound"};
};

TEST_F(SoundRunTest, TheWindowPlaysTheMenuMusicOnTheDefaultDevice) {
  const fs::path wav = tmp_.path() / "heard.wav";
  GameRun r = RunGame("--scene MainMenu --window-test-frames 60" + DataDir(), Device(wav.string()));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("no sound"), std::string::npos) << r.out;
  auto samples = WaveSamples(wav);
  ASSERT_GT(samples.size(), 44100u) << r.out;  // a second or so of stereo
  double sum = 0;
  float peak = 0;
  for (float v : samples) {
    sum += double(v) * v;
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GT(std::sqrt(sum / double(samples.size())), 0.005);
  EXPECT_LT(peak, 1.0f);
}

TEST_F(SoundRunTest, AHeadlessRunOpensNoDevice) {
  const fs::path wav = tmp_.path() / "unheard.wav";
  GameRun r = RunGame("--headless --seconds 1" + DataDir(), Device(wav.string()));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_EQ(r.out.find("no sound"), std::string::npos) << r.out;
}

TEST_F(SoundRunTest, WithoutADeviceOneLineSaysSoAndTheGamePlaysSilent) {
  GameRun r = RunGame("--window-test-frames 30" + DataDir(), Device(""));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "carcombat: no sound (no sound device); playing silent"), 1) << r.out;
  EXPECT_NE(r.out.find("ran 30 frames"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("AL lib"), std::string::npos) << r.out;  // the library's chatter is kept in
}

// A device that goes away mid-game (a full disk stands in for unplugged headphones): one line,
// and the frames run on to the end.
TEST_F(SoundRunTest, ADeviceThatVanishesMidGameLeavesItSilentWithOneLine) {
  GameRun r = RunGame("--scene MainMenu --window-test-frames 90" + DataDir(), Device("/dev/full"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "audio: the sound device is gone"), 1) << r.out;
  EXPECT_NE(r.out.find("ran 90 frames"), std::string::npos) << r.out;
}

}  // namespace
