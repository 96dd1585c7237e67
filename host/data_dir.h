#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace host {

// --data-dir wins, then $CARCOMBAT_DATA_DIR, then $XDG_DATA_HOME/carcombat, then
// ~/.local/share/carcombat. Created if missing; empty when it cannot be, with *why saying why.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                     std::string* why);

}  // namespace host
