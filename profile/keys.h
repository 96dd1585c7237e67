#pragma once
// Composed profile keys: the literal followed by the decimal number, no separator
// ("Vehicle" + 6 is "Vehicle6", "Achievement" + 5 + "Claimed" is "Achievement5Claimed").
#include <string>
#include <string_view>

namespace game {

inline std::string Key(std::string_view literal, int n, std::string_view suffix = {}) {
  std::string key(literal);
  key += std::to_string(n);
  key += suffix;
  return key;
}

}  // namespace game
