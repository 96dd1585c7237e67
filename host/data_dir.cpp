/*
 * Takes the first source that is set, makes that directory and checks that it is one. A later
 * source is not tried when the chosen one fails: the result is then empty and *why holds the
 * reason. On success *why is left untouched.
 */
#include "host/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace host {

std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                     std::string* why) {
  namespace fs = std::filesystem;
  fs::path dir;
  auto env = [](const char* name) -> const char* {
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so the next source gets its turn.
    return (v && *v) ? v : nullptr;
  };
  if (override) {
    dir = *override;
  } else if (const char* d = env("CARCOMBAT_DATA_DIR")) {
    dir = d;
  } else if (const char* x = env("XDG_DATA_HOME"); x && fs::path(x).is_absolute()) {
    // The XDG rules say a relative value is to be ignored.
    dir = fs::path(x) / "carcombat";
  } else if (const char* home = env("HOME")) {
    dir = fs::path(home) / ".local" / "share" / "carcombat";
  } else {
    *why = "no data directory: HOME is not set";
    return {};
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *why = dir.string() + ": " + ec.message();
    return {};
  }
  if (!fs::is_directory(dir, ec)) {
    *why = dir.string() + " is not a directory";
    return {};
  }
  return dir;
}

}  // namespace host
