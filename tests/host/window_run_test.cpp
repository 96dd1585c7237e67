#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GameRun;
using testsupport::RunGame;

// Sets (or, with nullopt, unsets) environment variables for one test, restoring them after.
class ScopedEnv {
 public:
  ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  testsupport::TempDir tmp_{"carcombat_window"};
  const fs::path& dir_ = tmp_.path();
};

TEST_F(WindowRunTest, RunsFramesInAWindowOnTheDummyDriverAndClosesCleanly) {
  ScopedEnv env({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  GameRun r = RunGame("--window-test-frames 30 --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("running headless"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scene: Splash (build position 0)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ran 30 frames"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "profile.db"));
}

TEST_F(WindowRunTest, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
  ScopedEnv env({{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"SDL_VIDEODRIVER", std::nullopt}});
  GameRun r = RunGame("--seconds 2 --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  auto first = r.out.find("running headless");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("running headless", first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2.00 s of game time"), std::string::npos) << r.out;
}

}  // namespace
