#pragma once
// Runs the carcombat executable as a child process and collects what it prints.
#include <stdio.h>

#include <array>
#include <string>

namespace testsupport {

struct GameRun {
  int status = -1;  // as pclose reports it; 0 when the game exited 0
  std::string out;  // standard output and error, interleaved
};

// env: "NAME=value ..." set for the game alone.
inline GameRun RunGame(const std::string& args, const std::string& env = {}) {
  GameRun r;
  std::string cmd = (env.empty() ? "" : "env " + env + " ") + std::string(CARCOMBAT_BINARY) + " " +
                    args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
  r.status = pclose(p);
  return r;
}

}  // namespace testsupport
