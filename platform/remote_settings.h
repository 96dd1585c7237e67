#pragma once
// Remote settings: integers and booleans by key, each read with a default. The JSON service is
// filled once, at start-up, from a document fetched over HTTP (by default a file of the game's
// own assets); until that arrives, and for every key it lacks or holds as another kind, reads
// give the default.
#include <memory>
#include <string>
#include <string_view>

#include "platform/net_http.h"

namespace engine {

class World;

class RemoteSettingsService {
 public:
  virtual ~RemoteSettingsService() = default;
  virtual int GetInt(std::string_view key, int defaultValue) const = 0;
  virtual bool GetBool(std::string_view key, bool defaultValue) const = 0;
};

class JsonRemoteSettings : public RemoteSettingsService {
 public:
  // Remote documents are small; anything bigger or slower is a failed fetch.
  static constexpr size_t kMaxBytes = 64 * 1024;
  static constexpr double kTimeoutSeconds = 10.0;

  JsonRemoteSettings();
  ~JsonRemoteSettings() override;

  // "file://" + the game's asset folder + "/remote_settings.json".
  static std::string DefaultUrl();
  // Makes a service, sets it as the world's, and starts fetching url; the answer is taken in
  // the frame loop's polling phase.
  static std::shared_ptr<JsonRemoteSettings> Install(World& world, std::string url = DefaultUrl());

  int GetInt(std::string_view key, int defaultValue) const override;
  bool GetBool(std::string_view key, bool defaultValue) const override;

  // Takes a document: a JSON object replaces every value held; anything else is refused with
  // "RemoteSettings: " + why on the error log, and the values held stay.
  bool Load(std::string_view document);
  // Starts a GET through the world's HTTP service; a fetch still running is dropped.
  void Fetch(std::string url);
  void Poll();
  bool fetching() const { return static_cast<bool>(request_); }

 private:
  struct Values;
  std::unique_ptr<Values> values_;
  HttpRequestPtr request_;
};

// Class-wide facade over the world's service; with none installed every read is its default.
class RemoteSettings {
 public:
  static int GetInt(std::string_view key, int defaultValue = 0);
  static bool GetBool(std::string_view key, bool defaultValue = false);
};

}  // namespace engine
