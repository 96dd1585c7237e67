#pragma once
// Preferences store: integers, floats and texts by key, persisted by the real store.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

using PrefValue = std::variant<int32_t, float, std::string>;

// Every store keeps what was written for the rest of the run. Write and Delete answer whether
// the change also reached where it outlives the run; one that did not stays pending, is tried
// again with the next change and by RetryPending, and UnsavedReason says why while any is left.
class PrefsStore {
 public:
  virtual ~PrefsStore() = default;
  virtual std::optional<PrefValue> Read(std::string_view key) const = 0;
  virtual bool Write(std::string_view key, PrefValue value) = 0;
  virtual bool Has(std::string_view key) const = 0;
  virtual bool Delete(std::string_view key) = 0;
  // Tries the pending changes again; true when nothing is left unsaved.
  virtual bool RetryPending() { return UnsavedReason().empty(); }
  // Why changes are not being kept right now, in a few words; empty while all are.
  virtual std::string UnsavedReason() const { return {}; }
  // Every key held, sorted; a store that cannot list its keys returns none.
  virtual std::vector<std::string> Keys() const { return {}; }
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keeps everything in memory; the tests' store, and the cache inside the real one.
// Keeps everything in memory; the tests' store, and the cache inside the real one. Writes count
// as kept unless the store was made to stand in for one that could not be had (lostBecause).
class MemoryPrefsStore : public PrefsStore {
 public:
  MemoryPrefsStore() = default;
  explicit MemoryPrefsStore(std::string lostBecause) : lostBecause_(std::move(lostBecause)) {}
  std::optional<PrefValue> Read(std::string_view key) const override;
  bool Write(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  bool Delete(std::string_view key) override;
  std::string UnsavedReason() const override { return lostBecause_; }
  std::vector<std::string> Keys() const override;
  size_t Size() const { return values_.size(); }

 private:
  std::unordered_map<std::string, PrefValue, StringHash, std::equal_to<>> values_;
  std::string lostBecause_;
};

// One SQLite file in WAL mode. Reads come from memory; every write is committed before it
// returns, or stays pending: pending changes are committed together, in one transaction, before
// the next change and at each RetryPending, and once more when the store closes. A file that
// is not a store of ours, or whose table cannot take our statements, is moved aside (never
// deleted) and a fresh one started. A file that cannot be opened for writing leaves the store
// working from memory for the run, with UnsavedReason saying why.
class SqlitePrefsStore : public PrefsStore {
 public:
  static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file);
  ~SqlitePrefsStore() override;

  std::optional<PrefValue> Read(std::string_view key) const override;
  bool Write(std::string_view key, PrefValue value) override;
  bool Has(std::string_view key) const override;
  bool Delete(std::string_view key) override;
  bool RetryPending() override;
  std::string UnsavedReason() const override;
  size_t PendingCount() const { return pending_.size(); }
  std::vector<std::string> Keys() const override { return cache_.Keys(); }

  const std::filesystem::path& File() const { return file_; }
  // Where a corrupt file was moved at open, empty when none was.
  const std::filesystem::path& SetAside() const { return setAside_; }

 private:
  struct Db;
  SqlitePrefsStore() = default;
  // Commits every pending change in one transaction; false (and why_ set) when it failed.
  bool Flush();
  std::filesystem::path file_;
  std::filesystem::path setAside_;
  std::unique_ptr<Db> db_;
  MemoryPrefsStore cache_;
  // Changes not yet committed, by key: a value to write, or none for a deletion.
  std::map<std::string, std::optional<PrefValue>, std::less<>> pending_;
  std::string why_;  // why the store works from memory, or why the last commit failed
};

// Class-wide facade over the world's current store. A value stored with another type reads as
// the default.
class PlayerPrefs {
 public:
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = "");
  // The setters answer whether the change was saved (see PrefsStore); callers may ignore it, a
  // change that was not stays pending and the player is told.
  static bool SetInt(std::string_view key, int32_t value);
  static bool SetFloat(std::string_view key, float value);
  static bool SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static bool DeleteKey(std::string_view key);
};

// The store the facade forwards to; defined by the world.
PrefsStore& CurrentPrefs();

}  // namespace engine
