#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "host/replay_session.h"
#include "platform/prefs.h"
#include "platform/replay_file.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::replay::Replay;
using testsupport::GameRun;
using testsupport::RunGame;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

Replay Decode(const std::string& bytes) {
  std::string error;
  auto r =
      engine::replay::Decode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, error);
  EXPECT_TRUE(r) << error;
  return r ? std::move(*r) : Replay{};
}

size_t Lines(const std::string& out) {
  return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
}

// One recording of the headless player's whole run, shared by the cases below.
class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new testsupport::TempDir("carcombat_replay");
    recording_ = tmp_->path() / "run.ccr";
    record_ =
        new GameRun(RunGame("--headless --autoplay --seed 7 --data-dir " +
                            (tmp_->path() / "data").string() + " --record " + recording_.string()));
  }
  static void TearDownTestSuite() {
    delete record_;
    delete tmp_;
  }
  static GameRun Replaying(const fs::path& file) {
    return RunGame("--headless --replay " + file.string());
  }

  static inline testsupport::TempDir* tmp_ = nullptr;
  static inline fs::path recording_;
  static inline GameRun* record_ = nullptr;
};

TEST_F(ReplayTest, TheHeadlessPlayersWholeRunPlaysBackExactlyAndLeavesTheProfileAlone) {
  ASSERT_EQ(record_->status, 0) << record_->out;
  ASSERT_NE(record_->out.find("autoplay: run went as planned"), std::string::npos);
  // Five minutes of game time and more, five missions among them.
  EXPECT_LT(fs::file_size(recording_), 1u << 20);
  const auto profile = tmp_->path() / "data" / "profile.db";
  const auto before = ReadAll(profile);

  GameRun r = Replaying(recording_);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(replay: matched the recording \(\d+ frames)")))
      << r.out;
  EXPECT_EQ(ReadAll(profile), before);
  // The headless player is not running: every press came from the recording.
  EXPECT_EQ(r.out.find("account:"), std::string::npos) << r.out;
}

// Reversing the throttle for one frame of the first mission moves the car elsewhere; the first
// digest after that frame says so.
TEST_F(ReplayTest, OneChangedInputByteDivergesAtTheFirstDigestAfterIt) {
  const std::string bytes = ReadAll(recording_);
  Replay r = Decode(bytes);
  ASSERT_FALSE(r.frames.empty());
  const auto W = engine::KeyCode::W, S = engine::KeyCode::S;
  size_t k = 0;
  std::string scene;
  for (size_t i = 1; i + 3 < r.frames.size() && !k; ++i) {
    const auto& f = r.frames[i];
    if (f.digest) scene = f.digest->parts[0];
    const auto& s = r.samples[f.sample];
    // Held for a few frames: a physics step surely comes while the changed key is down (a frame
    // can pass with none, and the next sample would take the change back unseen).
    const bool held = r.frames[i + 1].sample == f.sample && r.frames[i + 2].sample == f.sample;
    if (scene == "GamePlay" && f.sample != r.frames[i - 1].sample && held && s.held.count(W) &&
        !s.held.count(S) && *s.held.begin() == W && s.down.empty())
      k = i;
  }
  ASSERT_NE(k, 0u) << "no frame in a mission that starts holding the throttle";
  size_t expected = k;
  while (!r.frames[expected].digest) ++expected;

  // The frame's bytes start where an encoding of the frames before it ends (less its end
  // marker): flags, the step when it changes, then the held keys' count and the first key.
  Replay head = r;
  head.frames.resize(k);
  std::string prefix = engine::replay::Encode(head);
  size_t marker = 2;  // the end marker and the frame count, seven bits a byte
  for (size_t n = k; n >= 0x80; n >>= 7) ++marker;
  prefix.resize(prefix.size() - marker);
  ASSERT_EQ(bytes.compare(0, prefix.size(), prefix), 0);
  size_t at = prefix.size() + 1 + ((static_cast<uint8_t>(bytes[prefix.size()]) & 0x01) ? 4 : 0) + 1;
  ASSERT_EQ(static_cast<uint8_t>(bytes[at]), static_cast<uint8_t>(W));
  std::string changed = bytes;
  changed[at] = static_cast<char>(S);
  const auto file = tmp_->path() / "changed.ccr";
  WriteAll(file, changed);

  GameRun g = Replaying(file);
  EXPECT_NE(g.status, 0) << g.out;
  EXPECT_NE(g.out.find("replay: DIVERGED at frame " + std::to_string(expected) + ","),
            std::string::npos)
      << "changed frame " << k << "\n"
      << g.out;
  EXPECT_NE(g.out.find("player position differs: recorded ("), std::string::npos) << g.out;
}

TEST_F(ReplayTest, FilesThatAreNoWholeReplayAreRefusedWithOneLine) {
  const std::string whole = ReadAll(recording_);
  ASSERT_GT(whole.size(), 100u);
  std::mt19937 rng(11);
  std::string noise(4096, '\0');
  for (auto& c : noise) c = static_cast<char>(rng());
  std::string otherVersion = whole;
  otherVersion[4] = 2;
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"random", noise, "not a carcombat replay"},
      {"random behind the magic", "CCRP\x01" + noise, ""},
      {"cut in half", whole.substr(0, whole.size() / 2), "truncated"},
      {"last byte missing", whole.substr(0, whole.size() - 1), ""},
      {"other format version", otherVersion,
       "replay format version 2 is not supported (this build reads version 1)"},
  };
  for (const auto& c : cases) {
    const auto file = tmp_->path() / "bad.ccr";
    WriteAll(file, c.bytes);
    GameRun g = Replaying(file);
    EXPECT_EQ(g.status >> 8, 2) << c.name << "\n" << g.out;
    EXPECT_EQ(Lines(g.out), 1u) << c.name << "\n" << g.out;
    EXPECT_EQ(g.out.rfind("carcombat: cannot replay ", 0), 0u) << c.name << "\n" << g.out;
    EXPECT_NE(g.out.find(c.says), std::string::npos) << c.name << "\n" << g.out;
  }
  for (const fs::path& file : {tmp_->path() / "nowhere.ccr", tmp_->path()}) {
    GameRun g = Replaying(file);
    EXPECT_EQ(g.status >> 8, 2) << file << "\n" << g.out;
    EXPECT_EQ(Lines(g.out), 1u) << file << "\n" << g.out;
  }
}

// A run in the window (SDL's dummy driver) plays back the same headless and in the window.
TEST_F(ReplayTest, AWindowRunPlaysBackHeadlessAndInTheWindow) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  const auto file = tmp_->path() / "window.ccr";
  GameRun rec = RunGame("--window-test-frames 90 --data-dir " + (tmp_->path() / "w").string() +
                        " --record " + file.string());
  GameRun window = Replaying(file).status == 0 ? RunGame("--replay " + file.string()) : GameRun{};
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  ASSERT_EQ(rec.status, 0) << rec.out;
  EXPECT_EQ(rec.out.find("running headless"), std::string::npos) << rec.out;
  GameRun headless = Replaying(file);
  EXPECT_EQ(headless.status, 0) << headless.out;
  EXPECT_NE(headless.out.find("replay: matched the recording (91 frames"), std::string::npos)
      << headless.out;
  EXPECT_EQ(window.status, 0) << window.out;
  EXPECT_EQ(window.out.find("running headless"), std::string::npos) << window.out;
  EXPECT_NE(window.out.find("replay: matched the recording (91 frames"), std::string::npos)
      << window.out;
}

// The replays of the last ten missions are kept, the oldest going first.
TEST(MissionReplaysTest, TheLastTenAreKeptOldestRemovedFirst) {
  testsupport::TempDir tmp("carcombat_missions");
  const auto dir = tmp.path() / "replays";
  std::vector<fs::path> made;
  for (int i = 0; i < 12; ++i) {
    fs::path next = host::NextMissionReplay(dir, host::kMissionReplaysKept);
    ASSERT_FALSE(next.empty());
    WriteAll(next, "x");
    made.push_back(next);
  }
  WriteAll(dir / "notes.txt", "not a replay");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected;
  for (size_t i = 2; i < made.size(); ++i) expected.push_back(made[i].filename().string());
  expected.push_back("notes.txt");
  EXPECT_EQ(left, expected);
  EXPECT_EQ(made.front().filename(), "mission-000001.ccr");
  EXPECT_EQ(made.back().filename(), "mission-000012.ccr");
}

}  // namespace
