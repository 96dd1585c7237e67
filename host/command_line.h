#pragma once
// The command line of carcombat. One table of flags (command_line.cpp) says each flag's name,
// its value, its help line and how the value is checked; a new flag is one more row.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Options {
  bool headless = false;
  bool autoplay = false;
  std::optional<std::filesystem::path> dataDir;
  std::optional<double> seconds;
  uint32_t seed = 1;
  std::string scene;  // a scene to go to once the splash has set up the run
  long windowTestFrames = 0;
  std::optional<std::filesystem::path> record, replay;
  bool debugView = false;  // the schematic top-down view instead of the 3D world
  std::string screenshot;  // a PNG of the window after --seconds, then exit
};

struct ParseResult {
  std::optional<Options> options;  // none when the command line was refused
  std::string error;               // then: one line saying what was wrong
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
// The usage text, one flag a line.
std::string Usage();

// "123": digits only, no sign, blanks, base prefix or exponent; none outside min..max.
std::optional<uint64_t> ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max);
// "12", "0.5", ".5": plain decimal only; none for anything else.
std::optional<double> ParseDecimal(const std::string& text);

}  // namespace host
