#pragma once
// JSON reader: text parsed into a node tree, indexed by key and position, with forgiving
// conversions - a missing or non-numeric number reads as a fallback, a missing list as empty, a
// missing string as absent - and one strict one: a list key holding another kind is an error.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonNode {
 public:
  // An absent node: what a missing key or position reads as.
  JsonNode() = default;

  // Parses a whole document. None when the text is not JSON; why goes to *error when given.
  static std::optional<JsonNode> Parse(std::string_view text, std::string* error = nullptr);

  bool exists() const { return node_ != nullptr; }
  bool isObject() const;
  bool isArray() const;
  bool isString() const;
  bool isNumber() const;

  // The member of an object; absent when missing or when this is not an object.
  JsonNode operator[](std::string_view key) const;
  // The entry of an array; absent when out of range or when this is not an array.
  JsonNode operator[](size_t index) const;
  // Entries of an array or members of an object; 0 for anything else.
  size_t size() const;

  // A number, truncated toward zero and clamped to the int range; fallback for anything else
  // (missing, text, true/false, null, a list).
  int AsInt(int fallback = 0) const;
  // The text of a string; absent for anything else.
  std::optional<std::string> AsString() const;
  // The entries of a list. A missing value reads as an empty list; a value of another kind,
  // null included, is an error and reads as none.
  std::optional<std::vector<JsonNode>> AsList() const;

 private:
  JsonNode(std::shared_ptr<const nlohmann::json> root, const nlohmann::json* node)
      : root_(std::move(root)), node_(node) {}
  std::shared_ptr<const nlohmann::json> root_;  // keeps the tree alive for every node of it
  const nlohmann::json* node_ = nullptr;
};

}  // namespace engine
