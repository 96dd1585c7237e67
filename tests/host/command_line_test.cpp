/*
 * Checks the parser that turns command line words into either a set of options or one error
 * message. Accepted lines are tested field by field, including the defaults that depend on other
 * flags. Refused lines are tested against the full text of the message, so changing the wording in
 * the parser means changing the table here. No game is started: the tests call the parser, the key
 * lookup and the usage text directly.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Splits at whitespace, so it can't produce an empty argument or one with a blank inside. Cases
// such as an empty scene name or ' 7' are therefore written out as lists.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(CommandLine, TakesEveryFlagWithItsValue) {
  // The seed is the largest value that fits 32 unsigned bits; the table of refusals holds the next
  // one up, 4294967296.
  auto r = host::ParseCommandLine(
      Words("--headless --autoplay --seed 4294967295 --data-dir /d --seconds 0.5 --scene TestBed "
            "--window-test-frames 3"));
  // Stops the test here if parsing failed, because the lines below dereference the options.
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_TRUE(r.options->headless);
  EXPECT_TRUE(r.options->autoplay);
  EXPECT_EQ(r.options->seed, 4294967295u);
  EXPECT_EQ(r.options->dataDir, std::filesystem::path("/d"));
  EXPECT_EQ(r.options->seconds, 0.5);
  EXPECT_EQ(r.options->scene, "TestBed");
  EXPECT_EQ(r.options->windowTestFrames, 3);
  // With no arguments at all parsing still succeeds, and the seed falls back to 1.
  EXPECT_EQ(host::ParseCommandLine({}).options->seed, 1u);
}

TEST(CommandLine, RefusesWhatIsNotMeantAndSaysWhatWasWanted) {
  // Each row is one argument list and the exact message it must give. A following flag doesn't
  // count as a value, so "--seed --headless" reports a missing one, while "-1" is taken as the
  // value and refused for its range. Number forms that common conversion functions accept, such as
  // "1e2", "inf" or a leading blank, are refused too. The last rows cover flags that are well
  // formed but need, or rule out, another flag.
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
      {{"--hold", "Fire 1"},
       "carcombat: --hold wants a key or button name (letters and digits), not 'Fire 1'"},
      {{"--hold", "W@2-1"},
       "carcombat: --hold wants NAME or NAME@S-E with S before E (W@0-2.5), not 'W@2-1'"},
      {{"--hold", "W@1"},
       "carcombat: --hold wants NAME or NAME@S-E with S before E (W@0-2.5), not 'W@1'"},
      {{"--press", "btnPasue"},
       "carcombat: --press wants a button name, '@' and game seconds (btnPasue@3.5), not "
       "'btnPasue'"},
      {{"--press", "btnPasue@-1"},
       "carcombat: --press wants a button name, '@' and game seconds (btnPasue@3.5), not "
       "'btnPasue@-1'"},
      {{"--press", "@3"},
       "carcombat: --press wants a button name, '@' and game seconds (btnPasue@3.5), not '@3'"},
      {{"--press", "a/b@3"},
       "carcombat: --press wants a button name, '@' and game seconds (btnPasue@3.5), not "
       "'a/b@3'"},
      {{"--after-kill", "61"},
       "carcombat: --after-kill wants a number of seconds from 0 to 60, not '61'"},
      {{"--after-kill", "0.2"}, "carcombat: --after-kill needs --screenshot"},
      {{"--headless", "--hold", "Fire1"},
       "carcombat: --hold and --press need the window, not --headless, --autoplay or --replay"},
  };
  for (const auto& c : cases) {
    auto r = host::ParseCommandLine(c.args);
    // A refusal must leave no options behind, so a caller can't go on with a half-filled set.
    EXPECT_FALSE(r.options) << c.error;
    EXPECT_EQ(r.error, c.error);
  }
  // The bounds themselves are in range.
  EXPECT_TRUE(host::ParseCommandLine({"--seconds", "36000"}).options);
  EXPECT_TRUE(host::ParseCommandLine({"--seed", "0"}).options);
}

// What a screenshot script asks for: keys and buttons held, buttons pressed at a time, and the
// picture a while after a kill (which waits longer by default than a plain picture).
TEST(CommandLine, TakesHeldKeysButtonsAndTimedPresses) {
  // Covers the three shapes of a hold: a key with a time window, a button without one, and a key
  // without one.
  auto r = host::ParseCommandLine(
      Words("--screenshot a.png --hold W@0-2.5 --hold Fire1 --hold Alpha3 --press "
            "btnPlay@1.5 --press btnPasue@0 --after-kill 0.25"));
  ASSERT_TRUE(r.options) << r.error;
  using engine::KeyCode;
  const auto& holds = r.options->holds;
  ASSERT_EQ(holds.size(), 3u);
  EXPECT_EQ(holds[0].key, KeyCode::W);
  EXPECT_EQ(holds[0].from, 0);
  EXPECT_EQ(holds[0].to, 2.5);
  // "Fire1" is no key name, so the key stays empty and the name is kept as a button. A reader of
  // the options has to test the key before using it.
  EXPECT_FALSE(holds[1].key);
  EXPECT_EQ(holds[1].button, "Fire1");
  // A hold without a window must outlast the longest run that --seconds allows, 36000 seconds, so
  // it is never let go during play.
  EXPECT_GT(holds[1].to, 36000);
  EXPECT_EQ(holds[2].key, KeyCode::Alpha3);
  ASSERT_EQ(r.options->presses.size(), 2u);
  EXPECT_EQ(r.options->presses[0].name, "btnPlay");
  EXPECT_EQ(r.options->presses[0].seconds, 1.5);
  EXPECT_EQ(r.options->presses[1].seconds, 0);
  EXPECT_EQ(r.options->afterKill, 0.25);
  // No --seconds was given, so this is the default that --after-kill brings; the next line shows
  // that a plain screenshot gets 2 seconds instead.
  EXPECT_EQ(r.options->seconds, 60.0);
  EXPECT_EQ(host::ParseCommandLine(Words("--screenshot a.png")).options->seconds, 2.0);
  EXPECT_EQ(host::KeyByName("Mouse2"), KeyCode::Mouse2);
  EXPECT_EQ(host::KeyByName("Space"), KeyCode::Space);
  // Key names are case-sensitive: "W" is found above, "w" is not.
  EXPECT_FALSE(host::KeyByName("w"));
}

TEST(CommandLine, UsageNamesEveryFlag) {
  const std::string usage = host::Usage();
  // Each entry includes the placeholder for its value, so the usage text must show what a flag
  // takes and not just its name. The list is kept by hand, and a new flag is checked only once it
  // is added here.
  for (const char* flag :
       {"--headless", "--autoplay", "--seed N", "--data-dir DIR", "--seconds S", "--scene NAME",
        "--window-test-frames N", "--hold NAME[@S-E]", "--press NAME@S", "--after-kill S"})
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

}  // namespace
