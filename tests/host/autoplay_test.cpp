#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/prefs.h"
#include "support/game_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::GameRun;
using testsupport::RunGame;

int Stored(const fs::path& dir, const std::string& key) {
  auto store = engine::SqlitePrefsStore::Open(dir / "profile.db");
  auto v = store->Read(key);
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
}

bool Has(const std::string& out, const std::string& line) {
  return out.find(line) != std::string::npos;
}

// The headless player plays from the splash to the quit button through the game's own controls;
// the outcome is read back from its account and from the profile it leaves behind.
TEST(AutoplayTest, PlaysTheGameThroughAndASecondRunCarriesTheProfileOn) {
  testsupport::TempDir tmp("carcombat_autoplay");
  ASSERT_FALSE(tmp.path().empty());
  const fs::path& dir = tmp.path();
  const std::string args = "--headless --autoplay --seed 7 --data-dir " + dir.string();

  GameRun first = RunGame(args);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(Has(first.out, "consent accepted")) << first.out;
  // Day-1 prize, then level 1 pays 3 kills x 1000 + 1000 and unlocks level 2.
  EXPECT_TRUE(Has(first.out, "daily prize claimed: coins 0 -> 1000")) << first.out;
  std::smatch m;
  const std::regex levelOne(R"(level 1 won: kills 3, reward 4000, coins (\d+) -> (\d+), )"
                            R"(unlocked levels (\d+) -> (\d+))");
  ASSERT_TRUE(std::regex_search(first.out, m, levelOne)) << first.out;
  EXPECT_EQ(m[1], "1000");
  EXPECT_GE(std::stoi(m[2]) - std::stoi(m[1]), 4000);  // plus any money picked up on the way
  EXPECT_EQ(m[3], "1");
  EXPECT_EQ(m[4], "2");
  ASSERT_TRUE(std::regex_search(first.out, m,
                                std::regex(R"(lost on purpose: coins (\d+) -> (\d+), unlocked )"
                                           R"(levels (\d+) -> (\d+))")))
      << first.out;
  EXPECT_EQ(m[1], m[2]);
  EXPECT_EQ(m[3], m[4]);
  EXPECT_TRUE(Has(first.out, "vehicle 1 bought for 5000")) << first.out;
  EXPECT_TRUE(Has(first.out, "store: rewarded video watched")) << first.out;
  EXPECT_TRUE(Has(first.out, "achievement 4 claimed")) << first.out;
  EXPECT_TRUE(Has(first.out, "autoplay: run went as planned")) << first.out;

  EXPECT_EQ(Stored(dir, "Vehicle1"), 1);
  EXPECT_EQ(Stored(dir, "Achievement4Claimed"), 1);
  // Three arcade wins unlock level 4; a survival win may unlock one more.
  EXPECT_GE(Stored(dir, "UnlockedLevel"), 4);
  const int coinsAfterFirst = Stored(dir, "Coins");
  EXPECT_GT(coinsAfterFirst, 0);

  GameRun second = RunGame(args);
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_TRUE(Has(second.out, "consent not asked")) << second.out;
  EXPECT_TRUE(Has(second.out, "no daily prize due")) << second.out;
  EXPECT_TRUE(Has(second.out, "profile at start: coins " + std::to_string(coinsAfterFirst)))
      << second.out;
  // Level 1 again: paid again, nothing more unlocked, nothing lost.
  ASSERT_TRUE(std::regex_search(second.out, m, levelOne)) << second.out;
  EXPECT_GE(std::stoi(m[2]) - std::stoi(m[1]), 4000);  // plus any money picked up on the way
  EXPECT_EQ(m[3], m[4]);
  EXPECT_GE(std::stoi(m[3]), 4);
  EXPECT_EQ(Stored(dir, "Achievement4Claimed"), 1);
}

}  // namespace

namespace {

std::string Account(const std::string& out) {
  auto at = out.find("account:");
  return at == std::string::npos ? "" : out.substr(at);
}

// The same seed on a fresh profile plays the same game: same missions, kills, coins and ads.
TEST(AutoplayTest, TheSameSeedPlaysTheSameRun) {
  std::string runs[2];
  for (auto& account : runs) {
    testsupport::TempDir tmp("carcombat_seed");
    GameRun r = RunGame("--headless --autoplay --seed 3 --data-dir " + tmp.str());
    EXPECT_EQ(r.status, 0) << r.out;
    account = Account(r.out);
  }
  EXPECT_FALSE(runs[0].empty());
  EXPECT_EQ(runs[0], runs[1]);
}

// Other seeds play the same plan through: the planned loss comes too, rather than the passive
// player and an enemy circling each other until the fight's time runs out.
TEST(AutoplayTest, OtherSeedsPlayThePlanThrough) {
  for (int seed : {2, 4, 9, 11}) {
    testsupport::TempDir tmp("carcombat_seeds");
    GameRun r = RunGame("--headless --autoplay --seed " + std::to_string(seed) + " --data-dir " +
                        tmp.str());
    EXPECT_EQ(r.status, 0) << "seed " << seed << "\n" << r.out;
    EXPECT_TRUE(Has(r.out, "lost on purpose")) << "seed " << seed << "\n" << r.out;
  }
}

}  // namespace
