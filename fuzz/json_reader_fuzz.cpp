// The JSON reader with every conversion the game uses, over any text.
#include "fuzz/fuzz_target.h"
#include "platform/json.h"

namespace {

void Walk(const engine::JsonNode& node, int depth) {
  node.AsInt(7);
  node.AsString();
  auto list = node.AsList();
  // Absent nodes have nothing below them; the depth bound keeps deep documents linear.
  if (!node.exists() || depth > 32) return;
  if (list)
    for (const auto& entry : *list) Walk(entry, depth + 1);
  for (const char* key : {"Version", "AppsList-Android", "AppTitle", "IconUrl", "Id", ""})
    Walk(node[key], depth + 1);
  Walk(node[node.size()], depth + 1);
}

}  // namespace

CARCOMBAT_FUZZ_TARGET(json_reader) {
  std::string error;
  if (auto root = engine::JsonNode::Parse(fuzz::Text(data, size), &error)) Walk(*root, 0);
  return 0;
}
