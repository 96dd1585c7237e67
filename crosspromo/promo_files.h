#pragma once
// Reading and replacing the more-apps page's cache files. A file is replaced through a
// temporary beside it, so a crash mid-write leaves the old copy, never half a new one.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace game::promo_files {

// Writes data to path, replacing any earlier file. On failure *error says why.
bool WriteReplacing(const std::filesystem::path& path, std::string_view data, std::string* error);

// Percent-encodes everything but the unreserved characters (letters, digits, - . _ ~).
std::string PercentEncode(std::string_view text);

}  // namespace game::promo_files
