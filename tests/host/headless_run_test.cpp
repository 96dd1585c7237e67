/*
 * Runs the real game as a separate process without a window and judges it by its exit status and
 * printed output. Each test gets its own temporary data directory, which is passed on the command
 * line, so the player's own profile is not used. What a test wants stored has to be written before
 * the game starts.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/prefs.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::GameRun;
using testsupport::RunGame;

class HeadlessRunTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() keeps the test body from running, so no game starts with an empty
  // directory path.
  void SetUp() override { ASSERT_FALSE(tmp_.path().empty()); }
  // Must be declared before dir_, which is a reference into it and is initialized in declaration
  // order.
  testsupport::TempDir tmp_{"carcombat_host"};
  const fs::path& dir_ = tmp_.path();
};

TEST_F(HeadlessRunTest, StartsAtTheSplashAndArrivesInTheMenuWithTheStoredProfile) {
  {
    // The inner block closes the store before the game opens the same database.
    auto store = engine::SqlitePrefsStore::Open(dir_ / "profile.db");
    store->Write("playerSelected", int32_t{1});
    store->Write("Coins", int32_t{250});
    store->Write("QualityLevel", int32_t{3});
  }
  GameRun r = RunGame("--headless --seconds 4 --data-dir " + dir_.string());
  EXPECT_NE(r.out.find("graphics quality: High"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("profile at start: coins 250, vehicle 1"), std::string::npos) << r.out;
  auto splash = r.out.find("scene: Splash (build position 0)");
  auto menu = r.out.find("scene: MainMenu (build position 1)");
  ASSERT_NE(splash, std::string::npos) << r.out;
  ASSERT_NE(menu, std::string::npos) << r.out;
  // Finding both lines isn't enough; their positions in the output prove that the splash came
  // first.
  EXPECT_LT(splash, menu);
  EXPECT_NE(r.out.find("4.00 s of game time"), std::string::npos) << r.out;
}

TEST_F(HeadlessRunTest, GoesToANamedSceneAfterTheSplash) {
  GameRun r = RunGame("--headless --seconds 1 --scene TestBed --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("scene: TestBed"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("scene: MainMenu"), std::string::npos) << r.out;
}

TEST_F(HeadlessRunTest, BadArgumentsAreRefusedWithUsage) {
  for (const char* args :
       {"--seconds abc", "--seconds -1", "--bogus", "--seed 1.5", "--seed x", "--scene Nowhere"}) {
    GameRun r = RunGame(std::string(args) + " --data-dir " + dir_.string());
    EXPECT_NE(r.status, 0) << args;
    // No scene line may appear, so the refusal has to come before the first scene is announced,
    // even for a scene name that is well formed but unknown.
    EXPECT_EQ(r.out.find("scene:"), std::string::npos) << args;
  }
}

}  // namespace
