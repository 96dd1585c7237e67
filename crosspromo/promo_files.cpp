/*
 * Stores bytes by writing a sibling file and renaming it into place, and separately escapes text
 * for a URL; the two functions share no state.
 */
#include "crosspromo/promo_files.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace game::promo_files {

namespace fs = std::filesystem;

bool WriteReplacing(const fs::path& path, std::string_view data, std::string* error) {
  fs::path temp = path;
  temp += ".part";
  // Whatever was left under the temporary name goes first: a FIFO there would hold the write.
  std::error_code stale;
  fs::remove(temp, stale);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushing brings a buffered write error into the stream state before the check; the
    // destructor would drop it.
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temp.filename().string();
      std::error_code ignored;
      fs::remove(temp, ignored);
      return false;
    }
  }
  std::error_code ec;
  // The inner block has already closed the stream, so a complete file is renamed.
  fs::rename(temp, path, ec);
  if (ec) {
    if (error) *error = "cannot replace " + path.filename().string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so a byte above 0x7F cannot give a negative index into kHex: 0xC3 splits into 12 and
  // 3, giving %C3.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    }
  }
  return out;
}

}  // namespace game::promo_files
