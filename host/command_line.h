#pragma once
// The command line of carcombat. One table of flags (command_line.cpp) says each flag's name,
// its value, its help line and how the value is checked; a new flag is one more row.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"

namespace host {

// A key or virtual button held from one time of the window run to another.
struct TimedHold {
  std::optional<engine::KeyCode> key;  // else the virtual button
  std::string button;
  double from = 0, to = 1e9;
};

// A UI button pressed by its object's name once the window run has reached a time.
struct TimedPress {
  std::string name;
  double seconds = 0;
};

struct Options {
  bool help = false;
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
  // Held in the window run: keys by name, and virtual buttons ("Fire1").
  std::vector<TimedHold> holds;
  std::vector<TimedPress> presses;
  // With --screenshot: the picture this many game seconds after the first enemy car dies.
  std::optional<double> afterKill;
};

struct ParseResult {
  std::optional<Options> options;  // none when the command line was refused
  std::string error;               // then: one line saying what was wrong
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
// The usage text, one flag a line.
std::string Usage();

// A key by its engine name ("W", "Space", "LeftShift", "Alpha1", "Mouse0"); none for others.
std::optional<engine::KeyCode> KeyByName(const std::string& name);

// "123": digits only, no sign, blanks, base prefix or exponent; none outside min..max.
std::optional<uint64_t> ParseWholeNumber(const std::string& text, uint64_t min, uint64_t max);
// "12", "0.5", ".5": plain decimal only; none for anything else.
std::optional<double> ParseDecimal(const std::string& text);

}  // namespace host
