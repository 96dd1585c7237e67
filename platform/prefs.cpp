#include "platform/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace engine {

// ---- MemoryPrefsStore ----

std::optional<PrefValue> MemoryPrefsStore::Read(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MemoryPrefsStore::Write(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    it->second = std::move(value);
  } else {
    values_.emplace(std::string(key), std::move(value));
  }
  return lostBecause_.empty();
}

std::vector<std::string> MemoryPrefsStore::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(values_.size());
  for (const auto& [key, value] : values_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool MemoryPrefsStore::Has(std::string_view key) const {
  return values_.contains(key);
}

bool MemoryPrefsStore::Delete(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  return lostBecause_.empty();
}

// ---- SqlitePrefsStore ----

namespace {

// Marks a file as ours, so a valid SQLite file of some other program is not taken for a store.
constexpr int kApplicationId = 0x43434d50;  // "CCMP"
constexpr int kSchemaVersion = 1;

constexpr const char* kUpsertSql =
    "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kSelectSql = "SELECT key, kind, value FROM prefs";

// The kind column says which alternative of PrefValue a row holds.
enum Kind : int { kInt = 0, kFloat = 1, kText = 2 };

std::string Quoted(const std::filesystem::path& p) {
  // Built by appending: g++ 12 at -O3 takes "literal" + std::string for an overlapping copy.
  std::string quoted = "\"";
  quoted += p.string();
  quoted += '"';
  return quoted;
}

// SQLite's message plus the system's, which says what "unable to open" or "disk I/O error" meant.
std::string Why(sqlite3* db) {
  std::string why = sqlite3_errmsg(db);
  if (int e = sqlite3_system_errno(db)) why += std::string(": ") + std::strerror(e);
  return why;
}

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

// Outcome of looking at an existing file before we trust it.
enum class Verdict { Usable, NotAStore, Unusable };

struct Check {
  Verdict verdict = Verdict::Usable;
  std::string reason;
  bool empty = false;  // a valid SQLite file with no tables yet (or a zero-byte file)
};

bool IsCorruptionCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Check Fail(sqlite3* db, int rc) {
  Check c;
  c.verdict = IsCorruptionCode(rc) ? Verdict::NotAStore : Verdict::Unusable;
  c.reason = Why(db);
  return c;
}

// Runs a query that yields one integer row.
int QueryInt(sqlite3* db, const char* sql, int* out) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  *out = sqlite3_column_int(s.stmt, 0);
  return SQLITE_OK;
}

Check Inspect(sqlite3* db) {
  // quick_check reads every page, so a truncated file shows up here rather than later as a
  // failing write in the middle of play.
  {
    Statement s;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(db, rc);
    rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return Fail(db, rc);
    const char* first = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    if (first == nullptr || std::strcmp(first, "ok") != 0) {
      return {Verdict::NotAStore, std::string("damaged: ") + (first ? first : "?"), false};
    }
  }
  int tables = 0;
  int rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema", &tables);
  if (rc != SQLITE_OK) return Fail(db, rc);
  if (tables == 0) return {Verdict::Usable, "", true};

  int appId = 0;
  int version = 0;
  if ((rc = QueryInt(db, "PRAGMA application_id", &appId)) != SQLITE_OK) return Fail(db, rc);
  if ((rc = QueryInt(db, "PRAGMA user_version", &version)) != SQLITE_OK) return Fail(db, rc);
  if (appId != kApplicationId)
    return {Verdict::NotAStore, "an SQLite file of another program", false};
  if (version != kSchemaVersion) {
    return {Verdict::NotAStore, "unknown schema version " + std::to_string(version), false};
  }
  // Our identity is not enough: a table that cannot take every statement we run (a missing
  // key constraint, a missing column) would fail each write of the run.
  for (const char* sql : {kSelectSql, kUpsertSql, kDeleteSql}) {
    Statement s;
    if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK) {
      std::string why = "wrong schema: ";
      why += sqlite3_errmsg(db);
      return {Verdict::NotAStore, why, false};
    }
  }
  // A trigger of someone else's could refuse or undo our writes.
  int triggers = 0;
  if ((rc = QueryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'", &triggers)) !=
      SQLITE_OK) {
    return Fail(db, rc);
  }
  if (triggers != 0) return {Verdict::NotAStore, "wrong schema: it holds triggers", false};
  return {};
}

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

std::filesystem::path WithSuffix(const std::filesystem::path& p, const char* suffix) {
  return std::filesystem::path(p.string() + suffix);
}

bool AnyExists(const std::filesystem::path& base) {
  std::error_code ec;
  if (std::filesystem::exists(base, ec) || ec) return true;
  for (const char* c : kCompanions) {
    if (std::filesystem::exists(WithSuffix(base, c), ec) || ec) return true;
  }
  return false;
}

// Moves the file and its companions to "<file>.corrupt-<UTC time>[-n]", a name nothing holds yet.
// Returns the new path, or empty with *why set.
std::filesystem::path MoveAside(const std::filesystem::path& file, std::string* why) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  std::string stem = file.string() + ".corrupt-" + stamp;

  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path target(n == 1 ? stem : stem + "-" + std::to_string(n));
    if (AnyExists(target)) continue;
    int err = 0;
    if (!RenameNoReplace(file, target, &err)) {
      if (err == EEXIST) continue;  // taken between our look and the rename
      *why = std::strerror(err);
      return {};
    }
    for (const char* c : kCompanions) {
      std::filesystem::path from = WithSuffix(file, c);
      std::error_code ec;
      if (!std::filesystem::exists(from, ec)) continue;
      // A companion left behind would be read as part of the fresh store, so failing here
      // is worth its own line.
      if (!RenameNoReplace(from, WithSuffix(target, c), &err)) {
        Debug::LogError("Preferences: could not move " + Quoted(from) +
                        " aside: " + std::strerror(err));
      }
    }
    return target;
  }
  *why = "no free name beside it";
  return {};
}

}  // namespace

struct SqlitePrefsStore::Db {
  sqlite3* handle = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  ~Db() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    sqlite3_close_v2(handle);
  }
};

namespace {

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Handle = std::unique_ptr<sqlite3, CloseDb>;

// Opens the connection with no checkpoint on close: while we still doubt the file, closing must
// not write anything into it.
Handle Connect(const std::filesystem::path& file, std::string* why) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Handle db(raw);
  if (rc != SQLITE_OK) {
    *why = raw ? Why(raw) : sqlite3_errstr(rc);
    // SQLite's last try opens a missing file read-only, so a folder that cannot take a new file
    // would read "No such file or directory"; the folder's own answer is the one to give.
    std::error_code ec;
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    if (!std::filesystem::exists(file, ec) && std::filesystem::is_directory(dir, ec) &&
        ::access(dir.c_str(), W_OK) != 0) {
      *why = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
    }
    return nullptr;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Someone holding the file briefly should not fail our write at once; a longer hold leaves
  // the change pending for a later retry rather than holding the frame.
  sqlite3_busy_timeout(raw, 100);
  // SQLite quietly falls back to read-only when it cannot write; a store we cannot write to
  // would lose every change, so say so now instead of at each write.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    *why = "the file is read-only";
    return nullptr;
  }
  return db;
}

// Fills cache from the rows of a prepared select of every row; SQLITE_DONE when all were read.
int LoadRows(sqlite3_stmt* stmt, MemoryPrefsStore& cache, const std::filesystem::path& file) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    sqlite3_column_bytes(stmt, 0));
    int kind = sqlite3_column_int(stmt, 1);
    int type = sqlite3_column_type(stmt, 2);
    if (kind == kInt && type == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        cache.Write(key, static_cast<int32_t>(v));
        continue;
      }
    } else if (kind == kFloat && (type == SQLITE_FLOAT || type == SQLITE_NULL)) {
      // SQLite turns NaN into NULL; a float row holding NULL was written as NaN.
      float v = type == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                    : static_cast<float>(sqlite3_column_double(stmt, 2));
      cache.Write(key, v);
      continue;
    } else if (kind == kText && type == SQLITE_TEXT) {
      cache.Write(key, std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                   sqlite3_column_bytes(stmt, 2)));
      continue;
    }
    Debug::LogError("Preferences: skipped key \"" + key + "\" in " + Quoted(file) +
                    ": its stored value is not an integer, float or text");
  }
  return rc;
}

// A store we cannot write (a read-only file or filesystem) can still show the player their
// progress: its rows are read without writing anything, not even the companions.
void LoadReadOnly(const std::filesystem::path& file, MemoryPrefsStore& cache) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  std::string uri = "file:";
  for (char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
      uri += buf;
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Handle db(raw);
  if (rc != SQLITE_OK) return;
  Check check = Inspect(db.get());
  if (check.verdict != Verdict::Usable || check.empty) return;
  Statement all;
  if (sqlite3_prepare_v2(db.get(), kSelectSql, -1, &all.stmt, nullptr) != SQLITE_OK) return;
  LoadRows(all.stmt, cache, file);
}

}  // namespace

SqlitePrefsStore::~SqlitePrefsStore() {
  // Closing is the last chance for what is still pending.
  if (db_ && !Flush()) {
    Debug::LogError("Preferences: " + std::to_string(pending_.size()) + " changes to " +
                    Quoted(file_) + " were not saved (" + why_ + ")");
  }
}

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const std::filesystem::path& file) {
  std::unique_ptr<SqlitePrefsStore> store(new SqlitePrefsStore());
  store->file_ = file;
  // Errors below leave the store working from memory for this run; the game goes on either way.
  auto unusable = [&](const std::string& why) {
    Debug::LogError("Preferences: cannot use " + Quoted(file) + " (" + why +
                    "); changes will not be kept after this run");
    store->db_.reset();
    store->why_ = why;
    if (store->cache_.Size() == 0) LoadReadOnly(file, store->cache_);
    return std::move(store);
  };

  std::string why;
  Handle db = Connect(file, &why);
  if (!db) return unusable(why);
  Check check = Inspect(db.get());
  if (check.verdict == Verdict::Unusable) return unusable(check.reason);
  if (check.verdict == Verdict::NotAStore) {
    db.reset();
    std::filesystem::path aside = MoveAside(file, &why);
    if (aside.empty()) {
      Debug::LogError("Preferences: " + Quoted(file) + " is not a valid preferences store (" +
                      check.reason + ") and could not be moved aside (" + why +
                      "); left it untouched, changes will not be kept after this run");
      store->why_ = "the profile file is damaged and could not be moved aside";
      return store;
    }
    Debug::LogError("Preferences: " + Quoted(file) + " is not a valid preferences store (" +
                    check.reason + "); moved it to " + Quoted(aside) + " and started a fresh one");
    store->setAside_ = aside;
    db = Connect(file, &why);
    if (!db) return unusable(why);
    check = Inspect(db.get());
    if (check.verdict != Verdict::Usable || !check.empty) return unusable(check.reason);
  }

  sqlite3* h = db.get();
  // WAL with synchronous=NORMAL: a commit is in the WAL file (the OS page cache) before step()
  // returns, so a killed process loses nothing; only a power cut or OS crash can undo the last
  // few commits, and even then the file stays consistent. FULL would add an fsync per write.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=NORMAL;";
  char* err = nullptr;
  if (sqlite3_exec(h, setup, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : Why(h);
    sqlite3_free(err);
    return unusable(msg);
  }
  if (check.empty) {
    // The value column has no declared type so SQLite keeps each value's own storage class.
    std::string create =
        "BEGIN;"
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
        "WITHOUT ROWID;"
        "PRAGMA application_id=" +
        std::to_string(kApplicationId) + ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
        ";COMMIT;";
    if (sqlite3_exec(h, create.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : Why(h);
      sqlite3_free(err);
      return unusable(msg);
    }
  }
  // The file is trusted now: let the last close fold the WAL back into it.
  sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  {
    Statement all;
    if (sqlite3_prepare_v2(h, kSelectSql, -1, &all.stmt, nullptr) != SQLITE_OK) {
      return unusable(Why(h));
    }
    if (LoadRows(all.stmt, store->cache_, file) != SQLITE_DONE) return unusable(Why(h));
  }

  store->db_ = std::make_unique<Db>();
  store->db_->handle = db.release();
  if (sqlite3_prepare_v3(h, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &store->db_->upsert,
                         nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(h, kDeleteSql, -1, SQLITE_PREPARE_PERSISTENT, &store->db_->remove,
                         nullptr) != SQLITE_OK) {
    return unusable(Why(h));
  }
  return store;
}

std::optional<PrefValue> SqlitePrefsStore::Read(std::string_view key) const {
  return cache_.Read(key);
}

bool SqlitePrefsStore::Has(std::string_view key) const {
  return cache_.Has(key);
}

bool SqlitePrefsStore::Write(std::string_view key, PrefValue value) {
  // The game reads what it wrote for the rest of the run even when the disk refuses it.
  cache_.Write(key, value);
  if (!db_) return false;
  pending_.insert_or_assign(std::string(key), std::optional<PrefValue>(std::move(value)));
  return Flush();
}

bool SqlitePrefsStore::Delete(std::string_view key) {
  cache_.Delete(key);
  if (!db_) return false;
  pending_.insert_or_assign(std::string(key), std::nullopt);
  return Flush();
}

bool SqlitePrefsStore::RetryPending() {
  return db_ ? Flush() : false;
}

std::string SqlitePrefsStore::UnsavedReason() const {
  if (!db_) return why_;
  return pending_.empty() ? std::string() : why_;
}

bool SqlitePrefsStore::Flush() {
  if (pending_.empty()) return true;
  sqlite3* h = db_->handle;
  auto run = [](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
  };
  // One transaction for everything pending: it lands whole or not at all.
  bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    const std::string& key = it->first;
    if (!it->second) {
      sqlite3_stmt* s = db_->remove;
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      ok = run(s);
      continue;
    }
    const PrefValue& value = *it->second;
    sqlite3_stmt* s = db_->upsert;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const auto* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(s, 2, kInt);
      sqlite3_bind_int(s, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
      sqlite3_bind_int(s, 2, kFloat);
      sqlite3_bind_double(s, 3, static_cast<double>(*f));
    } else {
      const auto& t = std::get<std::string>(value);
      sqlite3_bind_int(s, 2, kText);
      sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
    ok = run(s);
  }
  if (ok) ok = sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) {
    std::string why = Why(h);
    if (!sqlite3_get_autocommit(h)) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    // One line when saving stops working (or fails anew), not one per change.
    if (why != why_) {
      Debug::LogError("Preferences: could not save to " + Quoted(file_) + " (" + why + "); " +
                      std::to_string(pending_.size()) +
                      " changes are kept for this run and tried again");
    }
    why_ = std::move(why);
    return false;
  }
  if (!why_.empty()) {
    Debug::Log("Preferences: the changes that were pending are saved to " + Quoted(file_));
    why_.clear();
  }
  pending_.clear();
  return true;
}

// ---- PlayerPrefs ----

namespace {

template <typename T>
const T* As(const std::optional<PrefValue>& v) {
  return v ? std::get_if<T>(&*v) : nullptr;
}

}  // namespace

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) {
  auto v = CurrentPrefs().Read(key);
  const auto* i = As<int32_t>(v);
  return i ? *i : defaultValue;
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  auto v = CurrentPrefs().Read(key);
  const auto* f = As<float>(v);
  return f ? *f : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  auto v = CurrentPrefs().Read(key);
  if (auto* s = v ? std::get_if<std::string>(&*v) : nullptr) return std::move(*s);
  return std::string(defaultValue);
}

bool PlayerPrefs::SetInt(std::string_view key, int32_t value) {
  return CurrentPrefs().Write(key, value);
}

bool PlayerPrefs::SetFloat(std::string_view key, float value) {
  return CurrentPrefs().Write(key, value);
}

bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  return CurrentPrefs().Write(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) {
  return CurrentPrefs().Has(key);
}

bool PlayerPrefs::DeleteKey(std::string_view key) {
  return CurrentPrefs().Delete(key);
}

}  // namespace engine
