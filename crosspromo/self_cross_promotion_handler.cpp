// The descriptor side of the more-apps page: download, parsing, the version rule and the cache.
#include "crosspromo/self_cross_promotion_handler.h"

#include <system_error>

#include "crosspromo/promo_files.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/net_http.h"

namespace game {

namespace fs = std::filesystem;
using engine::Debug;

fs::path SelfCrossPromotionHandler::DescriptorCachePath() {
  return engine::Device::persistentDataPath() / kDescriptorFile;
}

// Only our literal and a decimal index ever make an icon's file name.
fs::path SelfCrossPromotionHandler::IconCachePath(int index) {
  std::string name = "SelfCrossPromo_";
  name += std::to_string(index);
  name += ".png";
  return engine::Device::persistentDataPath() / name;
}

fs::path SelfCrossPromotionHandler::IconRetryPath(int index) {
  std::string name = "SelfCrossPromo_";
  name += std::to_string(index);
  name += ".retry";
  return engine::Device::persistentDataPath() / name;
}

void SelfCrossPromotionHandler::OnStart() {
  const fs::path cache = DescriptorCachePath();
  std::error_code ec;
  if (fs::exists(cache, ec)) {
    loadConfig();
    pageRun_ = StartCoroutine(updateUI(false));
  } else {
    checkForUpdates();
  }
  if (logOn) Debug::Log("SelfCrossPromo: data path: " + cache.string());
}

std::optional<SelfCrossPromotionHandler::CrossPromoDescriptor>
SelfCrossPromotionHandler::parseResponse(std::string_view json) {
  std::optional<engine::JsonNode> root = engine::JsonNode::Parse(json);
  // The document is one object; anything else is not a descriptor.
  std::optional<std::vector<engine::JsonNode>> list;
  if (root && root->isObject()) list = (*root)[std::string(kListKey) + kAndroidSuffix].AsList();
  if (!list) {
    Debug::LogError("SelfCrossPromo: Json parse error");
    return std::nullopt;
  }
  CrossPromoDescriptor desc;
  desc.Version = (*root)["Version"].AsInt(0);
  // A list without end would mean icons without end on the device.
  if (list->size() > static_cast<size_t>(kMaxApps)) {
    Debug::LogError("SelfCrossPromo: the descriptor lists " + std::to_string(list->size()) +
                    " apps; only the first " + std::to_string(kMaxApps) + " are promoted");
    list->resize(static_cast<size_t>(kMaxApps));
  }
  desc.AppsCount = static_cast<int>(list->size());
  for (const engine::JsonNode& entry : *list) desc.Items.push_back(parseItem(entry));
  return desc;
}

SelfCrossPromotionHandler::AppItem SelfCrossPromotionHandler::parseItem(
    const engine::JsonNode& node) {
  AppItem item;
  item.AppTitle = node["AppTitle"].AsString();
  item.IconUrl = node["IconUrl"].AsString();
  item.Id = node["Id"].AsString();
  return item;
}

void SelfCrossPromotionHandler::loadConfig() {
  // An unreadable or oversized file parses as nothing, like any other text that is no descriptor;
  // only a regular file is read, so nothing put in its place can hold the frame.
  _currentDesc = parseResponse(
      engine::ReadRegularFile(DescriptorCachePath(), kMaxDescriptorBytes).value_or(""));
}

void SelfCrossPromotionHandler::checkForUpdates() {
  _updatesChecked = true;
  download_ = StartCoroutine(DownloadJsonDescriptor());
}

engine::Routine SelfCrossPromotionHandler::DownloadJsonDescriptor() {
  // Our own configuration names this address, so it may be one of our files.
  engine::HttpRequestPtr request =
      engine::Http::Get(configFileUrl, {kMaxDescriptorBytes, downloadTimeoutSeconds, true});
  co_await request->Wait();
  if (!request->succeeded()) {
    Debug::LogError("SelfCrossPromo: WWW error: " + request->error());
    co_return;
  }
  if (logOn) Debug::Log("SelfCrossPromo: Descriptor downloaded");
  // Waited on as a sequence of its own: it may end without ever waiting.
  co_await StartCoroutine(updateMoreAppsPage(request->text()));
}

engine::Routine SelfCrossPromotionHandler::updateMoreAppsPage(std::string responseJson) {
  std::optional<CrossPromoDescriptor> desc = parseResponse(responseJson);
  if (!desc) {
    Debug::LogError("SelfCrossPromo: Error parsing downloaded descriptor file");
    co_return;
  }
  const fs::path cache = DescriptorCachePath();
  std::error_code ec;
  bool forceReplace = false;
  if (fs::exists(cache, ec)) {
    // A cache whose text is no descriptor has no version to beat; a valid download replaces it.
    if (_currentDesc && _currentDesc->Version >= desc->Version) {
      if (logOn) Debug::Log("SelfCrossPromo: Downloaded version is not new.");
      co_return;
    }
    forceReplace = true;
  } else {
    if (logOn) Debug::Log("SelfCrossPromo: First time file load");
  }
  // The icons on the device belong to the descriptor on the device: while the newer one cannot
  // be stored, the older stays in use with its icons untouched, and the next run tries again.
  std::string why;
  if (!promo_files::WriteReplacing(cache, responseJson, &why)) {
    Debug::LogError("SelfCrossPromo: " + why + "; keeping the stored descriptor and its icons");
    co_return;
  }
  if (forceReplace && _currentDesc) {
    for (int i = desc->AppsCount; i < _currentDesc->AppsCount; ++i) {
      fs::remove(IconCachePath(i), ec);
      fs::remove(IconRetryPath(i), ec);
    }
  }
  _currentDesc = std::move(desc);
  co_await StartCoroutine(updateUI(forceReplace));
}

}  // namespace game
