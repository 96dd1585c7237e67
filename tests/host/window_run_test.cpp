/*
 * Runs the whole game as a process of its own and judges it from outside: by its wait status, the
 * lines it printed and the files it left in the test's temporary directory. The environment has to
 * be in place before RunGame starts the process, so a ScopedEnv comes first in each test and lives
 * until the run is over. Tests on SDL's dummy driver cover the run's clock, presses and messages;
 * those that need a real picture or a display that can vanish use an X server started by the
 * fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "platform/image.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;
using testsupport::GameRun;
using testsupport::RunGame;

// Sets (or, with nullopt, unsets) environment variables for one test, restoring them after.
class ScopedEnv {
 public:
  // Give each name only once: the old values go back in the order listed, so a second entry for a
  // name would put the first entry's value back last.
  ScopedEnv(std::vector<std::pair<std::string, std::optional<std::string>>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied before setenv runs, since getenv's pointer may not outlive a
      // change to the environment. The optional keeps "unset" apart from "set to an empty string",
      // which the destructor restores differently.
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
  // An empty path would leave --data-dir without its argument, so the test stops before any run.
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  testsupport::TempDir tmp_{"carcombat_window"};
  // Refers into tmp_, so it has to stay declared after it.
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
  // The dummy driver makes no GL context: one line, and the schematic view instead.
  auto line = r.out.find("no GL context");
  EXPECT_NE(line, std::string::npos) << r.out;
  // Searching again from just past the first hit shows that the line was printed once.
  EXPECT_EQ(r.out.find("no GL context", line + 1), std::string::npos) << r.out;
}

// A screenshot whose moment never came (no kill, a press never made) is not taken, says why
// and fails, so a script making pictures stops there.
TEST_F(WindowRunTest, AScreenshotWhoseMomentNeverCameFailsWithoutAPicture) {
  ScopedEnv env({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  const fs::path shot = dir_ / "never.png";
  // The press is due at 0.5 s, inside the one-second run, so it is missed for its name and not for
  // want of time.
  GameRun r =
      RunGame("--screenshot " + shot.string() +
              " --after-kill 0.1 --seconds 1 --press NoSuchButton@0.5 --data-dir " + dir_.string());
  // r.status is a raw wait status: WEXITSTATUS means something only after WIFEXITED holds. The
  // tests that compare it with 0 ask for a normal exit with code 0.
  ASSERT_TRUE(WIFEXITED(r.status)) << r.out;
  EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.out;
  EXPECT_NE(r.out.find("carcombat: no enemy car died within 1.00 s; no screenshot taken"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("carcombat: --press NoSuchButton: no button of that name could be pressed"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(shot));
}

// Pausing stops game time; the run's own clock goes on, so the presses after it come and the
// picture of the paused game is taken at --seconds (the frame cap only stops a hang).
TEST_F(WindowRunTest, APausedGameStillEndsTheRunAndTakesItsLaterPresses) {
  ScopedEnv env({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
  const fs::path shot = dir_ / "paused.png";
  GameRun r = RunGame("--screenshot " + shot.string() +
                      " --scene GamePlay --press btnPasue@0.3 --press btnResume@0.6 --seconds 1"
                      " --window-test-frames 300 --data-dir " +
                      dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("pressed btnPasue at 0.30 s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("pressed btnResume at 0.60 s"), std::string::npos) << r.out;
  // One second makes 60 frames, far below the cap of 300. Had the run's clock stopped with the
  // pause at 0.3 s, the resume at 0.6 s would not have come and the cap would have ended the run.
  EXPECT_NE(r.out.find("ran 60 frames"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(shot));
}

// No display named, or one named where no server answers (SDL would otherwise fall back to an
// offscreen window nobody sees): one line, and the game runs headless.
TEST_F(WindowRunTest, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
  struct Case {
    std::optional<std::string> display;
    const char* reason;
  } cases[] = {{std::nullopt, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
               {":99999", "no display answers at DISPLAY=:99999"}};
  for (const auto& c : cases) {
    // WAYLAND_DISPLAY and SDL_VIDEODRIVER are cleared as well, since either could give SDL a
    // window on the machine running the test and hide the DISPLAY case.
    ScopedEnv env({{"DISPLAY", c.display},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}});
    GameRun r = RunGame("--seconds 2 --data-dir " + dir_.string());
    EXPECT_EQ(r.status, 0) << r.out;
    auto first = r.out.find("running headless");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("running headless", first + 1), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("no window (") + c.reason + ")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2.00 s of game time"), std::string::npos) << r.out;
  }
}

class XvfbWindowTest : public WindowRunTest {
 protected:
  void SetUp() override {
    WindowRunTest::SetUp();
    // The skip is made in SetUp, so the test body does not run on a machine without Xvfb.
    if (xvfb_.display().empty()) GTEST_SKIP() << "Xvfb cannot be started here";
  }
  // Share of the sampled pixels in the schematic view's background colour.
  static double SchematicShare(const fs::path& png, int& w, int& h) {
    // Returns -1 when there is no readable picture, leaving w and h as they were.
    engine::SpriteRef sprite = engine::LoadSpriteFile(png);
    if (!sprite || sprite->pixels.empty()) return -1;
    w = sprite->width;
    h = sprite->height;
    const unsigned char* px = sprite->pixels.data();
    int same = 0, n = 0;
    // A 1280x720 picture gives 20 rows of 32 samples, 640 in all. Pixels are four bytes each, and
    // the fourth is not compared.
    for (int y = 0; y < h; y += 37)
      for (int x = 0; x < w; x += 41, ++n) {
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 4;
        same += p[0] == 28 && p[1] == 30 && p[2] == 34;
      }
    return static_cast<double>(same) / n;
  }
  testsupport::Xvfb xvfb_;
};

TEST_F(XvfbWindowTest, ScreenshotWritesThe3DViewAndTheDebugViewStaysAtHand) {
  ScopedEnv env({{"DISPLAY", xvfb_.display()}, {"SDL_VIDEODRIVER", std::nullopt}});
  struct Case {
    const char* extra;
    bool schematic;
  } cases[] = {{"", false}, {"--debug-view", true}};
  for (auto& c : cases) {
    fs::path shot = dir_ / (std::string(c.schematic ? "debug" : "world") + ".png");
    GameRun r = RunGame("--screenshot " + shot.string() + " --scene GamePlay --seconds 1 " +
                        c.extra + " --data-dir " + dir_.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("screenshot: " + shot.string() + " (1280x720)"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("no GL context"), std::string::npos) << r.out;
    int w = 0, h = 0;
    double share = SchematicShare(shot, w, h);
    // Has to come before the share is compared: the -1 of a missing picture would pass the "less
    // than 0.05" check.
    ASSERT_GE(share, 0) << "no picture at " << shot;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    if (c.schematic)
      EXPECT_GT(share, 0.5) << c.extra;
    else
      EXPECT_LT(share, 0.05) << "drawn in 3D, not the schematic";
  }
}

TEST_F(XvfbWindowTest, ADisplayGoingAwaySaysSoAndEndsWithoutACrash) {
  ScopedEnv env({{"DISPLAY", xvfb_.display()}, {"SDL_VIDEODRIVER", std::nullopt}});
  GameRun r;
  // RunGame returns only when the game has ended, so it runs on a second thread while this one
  // takes the display away. The 60 seconds asked for keep the game going well past the 3-second
  // wait.
  std::thread game(
      [&] { r = RunGame("--scene GamePlay --seconds 60 --data-dir " + dir_.string()); });
  std::this_thread::sleep_for(std::chrono::seconds(3));
  xvfb_.Stop();
  // r is written by the other thread and may be read only after the join.
  game.join();
  ASSERT_TRUE(WIFEXITED(r.status)) << "ended by a signal: " << r.out;
  EXPECT_NE(r.out.find("the display went away"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "profile.db"));
}

}  // namespace
