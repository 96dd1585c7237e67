/*
 * Reads JSON through small nodes, each holding a pointer to one value and a shared_ptr to the
 * whole tree. Stepping into a member or entry copies no JSON, and any node left keeps the tree
 * alive. A failed lookup gives an absent node whose own lookups fail the same way, so lookups can
 * be chained without checks between them.
 */
#include "platform/json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace engine {

using nlohmann::json;

std::optional<JsonNode> JsonNode::Parse(std::string_view text, std::string* error) {
  try {
    // The tree is const from here on, so the raw pointers that nodes hold into it stay valid.
    auto root = std::make_shared<const json>(json::parse(text.begin(), text.end()));
    return JsonNode(root, root.get());
  } catch (const json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

bool JsonNode::isObject() const {
  return node_ && node_->is_object();
}
bool JsonNode::isArray() const {
  return node_ && node_->is_array();
}
bool JsonNode::isString() const {
  return node_ && node_->is_string();
}
bool JsonNode::isNumber() const {
  return node_ && node_->is_number();
}

JsonNode JsonNode::operator[](std::string_view key) const {
  if (!isObject()) return {};
  auto it = node_->find(key);
  // A member whose value is null is found, so its node exists, unlike that of a missing key.
  if (it == node_->end()) return {};
  return JsonNode(root_, &*it);
}

JsonNode JsonNode::operator[](size_t index) const {
  if (!isArray() || index >= node_->size()) return {};
  return JsonNode(root_, &(*node_)[index]);
}

size_t JsonNode::size() const {
  return (isArray() || isObject()) ? node_->size() : 0;
}

int JsonNode::AsInt(int fallback) const {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  if (!isNumber()) return fallback;
  // Tested first because is_number_integer is also true for unsigned values, and one too large for
  // the signed type would come out negative. Here 3000000000 gives kMax.
  if (node_->is_number_unsigned()) {
    const auto v = node_->get<json::number_unsigned_t>();
    return v > static_cast<json::number_unsigned_t>(kMax) ? kMax : static_cast<int>(v);
  }
  if (node_->is_number_integer()) {
    const auto v = node_->get<json::number_integer_t>();
    return v < kMin ? kMin : v > kMax ? kMax : static_cast<int>(v);
  }
  // A float: converting one outside the int range is undefined, so clamp first.
  const double v = std::trunc(node_->get<double>());
  if (std::isnan(v)) return fallback;
  // A double holds both limits exactly, so only values strictly between them reach the cast: 2.9
  // was cut to 2 above, and 1e300 gives kMax.
  if (v <= static_cast<double>(kMin)) return kMin;
  if (v >= static_cast<double>(kMax)) return kMax;
  return static_cast<int>(v);
}

std::optional<std::string> JsonNode::AsString() const {
  if (!isString()) return std::nullopt;
  return node_->get<std::string>();
}

std::optional<std::vector<JsonNode>> JsonNode::AsList() const {
  if (!node_) return std::vector<JsonNode>{};
  if (!node_->is_array()) return std::nullopt;
  std::vector<JsonNode> out;
  out.reserve(node_->size());
  for (const json& entry : *node_) out.push_back(JsonNode(root_, &entry));
  return out;
}

}  // namespace engine
