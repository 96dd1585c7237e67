#include "host/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, TakesEveryFlagWithItsValue) {
  auto r = host::ParseCommandLine(
      Words("--headless --autoplay --seed 4294967295 --data-dir /d --seconds 0.5 --scene TestBed "
            "--window-test-frames 3"));
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->headless);
  EXPECT_TRUE(r.options->autoplay);
  EXPECT_EQ(r.options->seed, 4294967295u);
  EXPECT_EQ(r.options->dataDir, std::filesystem::path("/d"));
  EXPECT_EQ(r.options->seconds, 0.5);
  EXPECT_EQ(r.options->scene, "TestBed");
  EXPECT_EQ(r.options->windowTestFrames, 3);
  EXPECT_EQ(host::ParseCommandLine({}).options->seed, 1u);
}

TEST(CommandLine, RefusesWhatIsNotMeantAndSaysWhatWasWanted) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--seed", "0x10"},
       "carcombat: --seed wants a whole decimal number from 0 to 4294967295, not '0x10'"},
      {{"--seed", "1e3"},
       "carcombat: --seed wants a whole decimal number from 0 to 4294967295, not '1e3'"},
      {{"--seed", "-1"},
       "carcombat: --seed wants a whole decimal number from 0 to 4294967295, not '-1'"},
      {{"--seed", "4294967296"},
       "carcombat: --seed wants a whole decimal number from 0 to 4294967295, not '4294967296'"},
      {{"--seed", " 7"},
       "carcombat: --seed wants a whole decimal number from 0 to 4294967295, not ' 7'"},
      {{"--seed"}, "carcombat: --seed needs a value (N)"},
      {{"--seed", "--headless"}, "carcombat: --seed needs a value (N)"},
      {{"--data-dir"}, "carcombat: --data-dir needs a value (DIR)"},
      {{"--scene", ""}, "carcombat: --scene wants a scene name; an empty one names none, not ''"},
      {{"--seconds", "0"},
       "carcombat: --seconds wants a number of seconds above 0 and at most 36000, not '0'"},
      {{"--seconds", "36000.5"},
       "carcombat: --seconds wants a number of seconds above 0 and at most 36000, not '36000.5'"},
      {{"--seconds", "inf"},
       "carcombat: --seconds wants a number of seconds above 0 and at most 36000, not 'inf'"},
      {{"--seconds", "1e2"},
       "carcombat: --seconds wants a number of seconds above 0 and at most 36000, not '1e2'"},
      {{"--window-test-frames", "0"},
       "carcombat: --window-test-frames wants a whole decimal number from 1 to 1000000, not '0'"},
      {{"--bogus"}, "carcombat: unknown argument '--bogus'"},
  };
  for (const auto& c : cases) {
    auto r = host::ParseCommandLine(c.args);
    EXPECT_FALSE(r.options) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
  // The bounds themselves are in range.
  EXPECT_TRUE(host::ParseCommandLine({"--seconds", "36000"}).options);
  EXPECT_TRUE(host::ParseCommandLine({"--seed", "0"}).options);
}

TEST(CommandLine, UsageNamesEveryFlag) {
  const std::string usage = host::Usage();
  for (const char* flag : {"--headless", "--autoplay", "--seed N", "--data-dir DIR", "--seconds S",
                           "--scene NAME", "--window-test-frames N"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
