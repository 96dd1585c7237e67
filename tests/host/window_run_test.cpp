#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int status = -1;
  std::string out;
};

// env is put before the command, as "VAR=value" words or "env -u VAR" to unset one.
GameRun RunGame(const std::string& env, const std::string& args) {
  GameRun r;
  std::string cmd = env + " " + std::string(CARCOMBAT_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  r.status = pclose(p);
  return r;
}

class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "carcombat_window_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(WindowRunTest, RunsFramesInAWindowOnTheDummyDriverAndClosesCleanly) {
  GameRun r = RunGame("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy",
                      "--window-test-frames 30 --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("running headless"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scene: Splash (build position 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ran 30 frames"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "profile.db"));
}

TEST_F(WindowRunTest, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
  GameRun r = RunGame("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                      "--seconds 2 --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  auto first = r.out.find("running headless");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("running headless", first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2.00 s of game time"), std::string::npos) << r.out;
}

}  // namespace
