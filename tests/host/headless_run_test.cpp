#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int status = -1;
  std::string out;
};

GameRun RunGame(const std::string& args) {
  GameRun r;
  std::string cmd = std::string(CARCOMBAT_BINARY) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  r.status = pclose(p);
  return r;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "carcombat_host_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(HeadlessRunTest, PlacesTheVehicleChosenInTheProfileAndRunsGameTime) {
  {
    auto store = engine::SqlitePrefsStore::Open(dir_ / "profile.db");
    store->Write("playerSelected", int32_t{1});
    store->Write("Coins", int32_t{250});
  }
  GameRun r = RunGame("--headless --seconds 2 --data-dir " + dir_.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("profile: coins 250, vehicle 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("scene: GamePlay (build position 2)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vehicle: Brawler at (0.0, 0.0, 0.0), hit points 600 of 600"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2.00 s of game time"), std::string::npos) << r.out;
}

TEST_F(HeadlessRunTest, BadArgumentsAreRefusedWithUsage) {
  for (const char* args : {"--seconds abc", "--seconds -1", "--bogus"}) {
    GameRun r = RunGame(std::string(args) + " --data-dir " + dir_.string());
    EXPECT_NE(r.status, 0) << args;
    EXPECT_EQ(r.out.find("scene:"), std::string::npos) << args;
  }
}

}  // namespace
