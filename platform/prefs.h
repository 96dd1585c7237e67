#pragma once
// Preferences store: integers, floats and texts by key, persisted by the real store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

using PrefValue = std::variant<int32_t, float, std::string>;

class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual std::optional<PrefValue> Read(std::string_view key) const = 0;
  virtual void Write(std::string_view key, PrefValue value) = 0;
  virtual bool Has(std::string_view key) const = 0;
  virtual void Delete(std::string_view key) = 0;
  // Every key held, sorted; a store that cannot list its keys returns none.
  virtual std::vector<std::string> Keys() const { return {}; }
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keeps everything in memory; the tests' store, and the cache inside the real one.
class MemoryPrefsStore : public PrefsStore {
 public:
  std::optional<PrefValue> Read(std::string_view key) const override;
  void Write(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  void Delete(std::string_view key) override;
  std::vector<std::string> Keys() const override;
  size_t Size() const { return values_.size(); }

 private:
  std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>> values_;
};

// One SQLite file in WAL mode. Reads come from memory; every write is committed before it
// returns. A file that is not a valid store is moved aside (never deleted) and a fresh one started.
class SqlitePrefsStore : public PrefsStore {
 public:
  static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file);
  ~SqlitePrefsStore() override;

  std::optional<PrefValue> Read(std::string_view key) const override;
  void Write(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  void Delete(std::string_view key) override;
  std::vector<std::string> Keys() const override { return cache_.Keys(); }

  const std::filesystem::path& File() const { return file_; }
  // Where a corrupt file was moved at open, empty when none was.
  const std::filesystem::path& SetAside() const { return setAside_; }

 private:
  struct Db;
  SqlitePrefsStore() = default;
  std::filesystem::path file_;
  std::filesystem::path setAside_;
  std::unique_ptr<Db> db_;
  MemoryPrefsStore cache_;
};

// Class-wide facade over the world's current store. A value stored with another type reads as
// the default.
class PlayerPrefs {
 public:
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
};

// The store the facade forwards to; defined by the world.
PrefsStore& CurrentPrefs();

}  // namespace engine
