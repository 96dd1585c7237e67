/*
 * Fetches a JSON document and answers integer and boolean lookups from it, falling back to the
 * caller's default. Install registers the service with a world, adds a poller and starts the
 * fetch; Poll hands a finished body to Load, which replaces the held document only when the text
 * parses to an object. Until then, and after a failed fetch, lookups read the document already
 * held, at first an empty object. The static RemoteSettings calls forward to the current world's
 * service.
 */
#include "platform/remote_settings.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

struct JsonRemoteSettings::Values {
  nlohmann::json doc = nlohmann::json::object();
};

JsonRemoteSettings::JsonRemoteSettings() : values_(std::make_unique<Values>()) {}
JsonRemoteSettings::~JsonRemoteSettings() = default;

std::string JsonRemoteSettings::DefaultUrl() {
  return std::string("file://") + CARCOMBAT_ASSET_DIR + "/remote_settings.json";
}

std::shared_ptr<JsonRemoteSettings> JsonRemoteSettings::Install(World& world, std::string url) {
  auto service = std::make_shared<JsonRemoteSettings>();
  world.SetService<RemoteSettingsService>(service);
  std::weak_ptr<JsonRemoteSettings> weak = service;
  // The poller holds only a weak reference, so it does not keep the service alive; once the
  // service is gone the call does nothing.
  world.AddPoller([weak] {
    if (auto s = weak.lock()) s->Poll();
  });
  service->Fetch(std::move(url));
  return service;
}

int JsonRemoteSettings::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_->doc.find(key);
  if (it == values_->doc.end()) return defaultValue;
  // Whole numbers in the int range only; 1.5, "3", true and 1e12 are not integers here.
  if (it->is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so 3000000000 is compared as uint64_t,
    // exceeds 2147483647 and yields the default; -5 takes the signed path below.
    if (it->is_number_unsigned()) {
      auto v = it->get<uint64_t>();
      return v <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(v)
                                                                         : defaultValue;
    }
    auto v = it->get<int64_t>();
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
      return static_cast<int>(v);
  }
  return defaultValue;
}

bool JsonRemoteSettings::GetBool(std::string_view key, bool defaultValue) const {
  auto it = values_->doc.find(key);
  if (it == values_->doc.end() || !it->is_boolean()) return defaultValue;
  return it->get<bool>();
}

bool JsonRemoteSettings::Load(std::string_view document) {
  auto doc = nlohmann::json::parse(document, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    Debug::LogError("RemoteSettings: the document is not JSON");
    return false;
  }
  if (!doc.is_object()) {
    Debug::LogError("RemoteSettings: the document is not a JSON object");
    return false;
  }
  values_->doc = std::move(doc);
  return true;
}

void JsonRemoteSettings::Fetch(std::string url) {
  HttpService* http = World::Get().Service<HttpService>();
  // The address is our own configuration, so it may name one of our files.
  HttpOptions options{.maxBytes = kMaxBytes, .timeoutSeconds = kTimeoutSeconds, .allowFile = true};
  // A new request replaces one still in flight, whose result is then never loaded here.
  request_ = http ? http->Get(std::move(url), options) : Http::Get(std::move(url), options);
  Poll();  // a refused address is done at once
}

void JsonRemoteSettings::Poll() {
  if (!request_ || !request_->isDone()) return;
  // Emptying request_ before handling the result means a response is processed once; later polls
  // stop at the null check.
  auto done = std::move(request_);
  request_.reset();
  if (!done->succeeded()) {
    Debug::LogError("RemoteSettings: fetch failed: " + done->error());
    return;
  }
  Load(done->text());
}

int RemoteSettings::GetInt(std::string_view key, int defaultValue) {
  auto* s = World::Get().Service<RemoteSettingsService>();
  return s ? s->GetInt(key, defaultValue) : defaultValue;
}

bool RemoteSettings::GetBool(std::string_view key, bool defaultValue) {
  auto* s = World::Get().Service<RemoteSettingsService>();
  return s ? s->GetBool(key, defaultValue) : defaultValue;
}

}  // namespace engine
