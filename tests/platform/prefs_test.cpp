/*
 * Drives the preference store through real SQLite files, then the PlayerPrefs facade over it. Most
 * tests follow one path: open a store, change it, let it close or have its process killed, then
 * open the same file again and compare what comes back. The fixture supplies the folder and a
 * captured log, so tests can also check how many error lines a failure produced. Work that needs a
 * kill or a file size limit runs in a forked child, which reports through its exit status because
 * its memory, captured log included, is separate from the parent's.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"
#include "support/private_mount.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A file that cannot be opened yields an empty string, because the iterator over a failed stream
// already equals the end iterator.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever was there. The stream closes on return, so the bytes are out before a caller
// opens the file.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Plain equality is wrong for two floats: NaN never equals itself, so a good round trip would
// fail, and -0.0 equals 0.0, so a lost sign would pass. The index check comes first, which makes
// int 1 and float 1.0 differ and keeps the std::get on b from throwing.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* fa = std::get_if<float>(&a)) {
    float fb = std::get<float>(b);
    if (std::isnan(*fa)) return std::isnan(fb);
    return std::signbit(*fa) == std::signbit(fb) && *fa == fb;
  }
  return a == b;
}

// A real store file in a temp folder of its own, with the log captured.
class SqlitePrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so it needs a mutable buffer, and tmpl holds
    // the real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "prefs_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ / "prefs.db";
    // The sink captures this fixture, so it must not outlive it; TearDown resets it before
    // anything else.
    Debug::SetSink([this](const LogEntry& e) { log_.push_back(e); });
  }
  void TearDown() override {
    Debug::ResetSink();
    // With an error_code, a failed removal is ignored instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (auto& e : log_)
      if (e.level == LogLevel::Error) out.push_back(e.text);
    return out;
  }

  fs::path dir_;
  fs::path file_;
  std::vector<LogEntry> log_;
};

TEST_F(SqlitePrefsStoreTest, ValuesAndKeysSurviveReopenVerbatim) {
  // The s suffix matters for the key and value with an embedded NUL: a plain literal would be cut
  // at that byte before reaching the store.
  const std::vector<std::pair<std::string, PrefValue>> cases = {
      {"Coins", int32_t{-300}},
      {"coins", int32_t{7}},  // keys are case-sensitive
      {"max", std::numeric_limits<int32_t>::max()},
      {"min", std::numeric_limits<int32_t>::min()},
      {"SoundVolume", 0.1f},
      {"negZero", -0.0f},
      {"inf", std::numeric_limits<float>::infinity()},
      {"nan", std::numeric_limits<float>::quiet_NaN()},
      {"a", "rewarded ad is called"s},
      {"empty", ""s},
      {"digits", "123"s},  // a text that looks like a number stays a text
      {"'; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --"s},
      {"quote\"double", "back\\slash"s},
      {"", int32_t{1}},
      {"nul\0inside"s, "nul\0value"s},
      {"ünïcödé ключ", "значение"s},
  };
  {
    // This store is destroyed at the end of the block, so the reads below come from a second store
    // on the same file.
    auto store = SqlitePrefsStore::Open(file_);
    for (auto& [key, value] : cases) store->Write(key, value);
    store->Write("replaced", int32_t{1});
    // The same key changes type here, so the kind has to be replaced along with the value.
    store->Write("replaced", "now a text"s);
    store->Write("deleted", int32_t{1});
    store->Delete("deleted");
  }
  auto store = SqlitePrefsStore::Open(file_);
  for (auto& [key, value] : cases) {
    auto got = store->Read(key);
    ASSERT_TRUE(got.has_value()) << "key [" << key << "]";
    EXPECT_TRUE(SameValue(*got, value)) << "key [" << key << "]";
  }
  EXPECT_EQ(store->Read("replaced"), PrefValue("now a text"s));
  EXPECT_FALSE(store->Has("deleted"));
  // Would be true if the key with the embedded NUL had been cut short on its way to the file.
  EXPECT_FALSE(store->Has("nul"));
  EXPECT_TRUE(store->SetAside().empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SqlitePrefsStoreTest, WritesReturnedBeforeSigkillAreKept) {
  // The pipe orders the two processes: the child sends one byte after its last change has
  // returned, and the parent kills it after reading that byte. No write can still be under way
  // when the signal arrives.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    auto store = SqlitePrefsStore::Open(file_);
    for (int i = 0; i < 200; ++i) store->Write("Vehicle" + std::to_string(i), int32_t{i});
    store->Write("senstivity", 3.5f);
    store->Write("a", "rewarded ad is called"s);
    // An overwrite and a delete of earlier keys must survive too, which is why the loop in the
    // parent skips 5 and 6.
    store->Write("Vehicle5", int32_t{-5});
    store->Delete("Vehicle6");
    char done = 'w';
    if (write(ready[1], &done, 1) != 1) _exit(2);
    pause();  // killed here, with the store still open
    _exit(3);
  }
  // Without this close the parent would hold a write end itself, and its read would block forever
  // if the child died early. With it, read returns 0 and the assertion fails.
  close(ready[1]);
  char got = 0;
  ASSERT_EQ(read(ready[0], &got, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  // Waiting for the child to be gone means its open files and locks are released before the store
  // is opened again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Rules out an exit through _exit(2) or _exit(3), which would mean the kill was not what ended
  // the child.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto store = SqlitePrefsStore::Open(file_);
  EXPECT_TRUE(Errors().empty());
  for (int i = 0; i < 200; ++i) {
    if (i == 5 || i == 6) continue;
    EXPECT_EQ(store->Read("Vehicle" + std::to_string(i)), PrefValue(int32_t{i})) << i;
  }
  EXPECT_EQ(store->Read("Vehicle5"), PrefValue(int32_t{-5}));
  EXPECT_FALSE(store->Has("Vehicle6"));
  EXPECT_EQ(store->Read("senstivity"), PrefValue(3.5f));
  EXPECT_EQ(store->Read("a"), PrefValue("rewarded ad is called"s));
}

// The bytes follow from the index alone (7, 138, 13, ...), so two calls agree and the result can
// serve as both input and expected content.
std::string GarbageBytes() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) & 0xff));
  return bytes;
}

// One way to spoil a store file. make is a plain function pointer, so its lambdas cannot capture
// and get all they need from the path.
struct BadFile {
  const char* name;
  // Leaves a bad store at file (and maybe companions); returns the bytes it left there.
  std::string (*make)(const fs::path& file);
};

const BadFile kBadFiles[] = {
    {"garbage",
     [](const fs::path& file) {
       WriteBytes(file, GarbageBytes());
       return GarbageBytes();
     }},
    {"truncated store",
     [](const fs::path& file) {
       {
         auto store = SqlitePrefsStore::Open(file);
         for (int i = 0; i < 300; ++i) store->Write("k" + std::to_string(i), std::string(100, 'x'));
       }
       std::string bytes = ReadBytes(file);
       // The first half still starts with SQLite's file header, but pages holding part of the 300
       // rows are gone. Looking at the start of the file is not enough to notice this.
       bytes.resize(bytes.size() / 2);
       WriteBytes(file, bytes);
       return bytes;
     }},
    {"another program's database",
     [](const fs::path& file) {
       // A healthy SQLite database, so being readable does not make a file ours: it must be moved
       // aside, not adopted.
       sqlite3* db = nullptr;
       sqlite3_open(file.c_str(), &db);
       sqlite3_exec(db, "CREATE TABLE scores (name TEXT, points INTEGER)", nullptr, nullptr,
                    nullptr);
       sqlite3_close(db);
       return ReadBytes(file);
     }},
    {"our identity with a table that cannot take our statements",
     [](const fs::path& file) {
       sqlite3* db = nullptr;
       sqlite3_open(file.c_str(), &db);
       // The prefs table without its primary key: every upsert would fail.
       sqlite3_exec(db,
                    "CREATE TABLE prefs (key TEXT NOT NULL, kind INTEGER NOT NULL, value);"
                    "INSERT INTO prefs VALUES ('Coins', 0, 65500);"
                    "PRAGMA application_id=1128484176; PRAGMA user_version=1;",
                    nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return ReadBytes(file);
     }},
    {"our identity with a trigger that refuses writes",
     [](const fs::path& file) {
       {
         // The store builds this file itself, so table and identity are right and the trigger
         // added below is the one thing wrong with it.
         auto store = SqlitePrefsStore::Open(file);
         store->Write("Coins", int32_t{7});
       }
       sqlite3* db = nullptr;
       sqlite3_open(file.c_str(), &db);
       // Leaving write-ahead mode puts the whole database in the main file, so the bytes returned
       // are complete. The trigger then aborts inserts while reads still work.
       sqlite3_exec(db,
                    "PRAGMA journal_mode=DELETE; CREATE TRIGGER no BEFORE INSERT ON prefs "
                    "BEGIN SELECT RAISE(ABORT, 'no'); END;",
                    nullptr, nullptr, nullptr);
       sqlite3_close(db);
       return ReadBytes(file);
     }},
    {"garbage with a leftover wal",
     [](const fs::path& file) {
       WriteBytes(file, "not a database at all");
       WriteBytes(file.string() + "-wal", "leftover wal bytes");
       return "not a database at all"s;
     }},
};

TEST_F(SqlitePrefsStoreTest, BadFileIsMovedAsideAndAFreshStoreStarted) {
  for (const auto& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    log_.clear();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string original = bad.make(file_);
    const bool hadWal = fs::exists(file_.string() + "-wal");
    // Taken before Open, which is expected to move the companion file along with the main one.
    const std::string wal = hadWal ? ReadBytes(file_.string() + "-wal") : "";
    // Some makers open a store of their own, so the log is emptied again to count just the lines
    // of the Open under test.
    log_.clear();

    auto store = SqlitePrefsStore::Open(file_);
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << errors[0];
    const fs::path aside = store->SetAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), dir_);
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];
    EXPECT_EQ(ReadBytes(aside), original);
    if (hadWal) {
      // The companion must carry the new main name plus "-wal", or SQLite would no longer pair the
      // two files.
      EXPECT_EQ(ReadBytes(aside.string() + "-wal"), wal);
    }
    // k0 was the first key in the truncated store; finding it would mean old content leaked into
    // the fresh one.
    EXPECT_FALSE(store->Has("k0"));

    store->Write("Coins", int32_t{42});
    // Closed explicitly, because a direct assignment would run the second Open while the first
    // store was still alive.
    store.reset();
    log_.clear();
    store = SqlitePrefsStore::Open(file_);
    EXPECT_TRUE(Errors().empty());
    // The replacement must be accepted as a good store, not moved aside in its turn, and the file
    // set aside earlier must stay untouched.
    EXPECT_TRUE(store->SetAside().empty());
    EXPECT_EQ(store->Read("Coins"), PrefValue(int32_t{42}));
    EXPECT_EQ(ReadBytes(aside), original);
  }
}

TEST_F(SqlitePrefsStoreTest, SecondBadFileGetsItsOwnNameBesideTheFirst) {
  WriteBytes(file_, "first bad file");
  // The temporary store lives until the end of this statement, so it is closed before the next bad
  // file is written to the same path.
  fs::path first = SqlitePrefsStore::Open(file_)->SetAside();
  WriteBytes(file_, "second bad file");
  fs::path second = SqlitePrefsStore::Open(file_)->SetAside();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadBytes(first), "first bad file");
  EXPECT_EQ(ReadBytes(second), "second bad file");
}

TEST_F(SqlitePrefsStoreTest, UnusablePathLogsOnceAndKeepsValuesForTheRun) {
  struct Case {
    const char* name;
    fs::path file;
    void (*prepare)(const fs::path& dir);
  };
  const Case cases[] = {
      {"parent is a regular file", dir_ / "plain" / "prefs.db",
       [](const fs::path& dir) { WriteBytes(dir / "plain", "x"); }},
      {"path is a directory", dir_ / "folder",
       [](const fs::path& dir) { fs::create_directory(dir / "folder"); }},
      {"parent is missing", dir_ / "missing" / "prefs.db", [](const fs::path&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    c.prepare(dir_);
    auto store = SqlitePrefsStore::Open(c.file);
    ASSERT_NE(store, nullptr);
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.file.string()), std::string::npos) << errors[0];
    // Nothing is moved aside in these cases; the store falls back to memory, and the write that
    // follows adds no second error line.
    EXPECT_TRUE(store->SetAside().empty());
    store->Write("Coins", int32_t{5});
    EXPECT_EQ(store->Read("Coins"), PrefValue(int32_t{5}));
    EXPECT_EQ(Errors().size(), 1u);
  }
  // The folder sitting at the store's path must not be renamed or replaced by a file.
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(SqlitePrefsStoreTest, RefusedWriteIsLoggedAndKeptInMemoryButStoreStaysValid) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file size limit stands in for a full disk, in a child so it cannot reach the parent.
    auto store = SqlitePrefsStore::Open(file_);
    store->Write("before", int32_t{1});
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write fails with an error the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    size_t errorsBefore = Errors().size();
    // Four times the 64 KiB limit, so this value cannot fit however the file is laid out.
    const std::string big(256 * 1024, 'b');
    if (store->Write("big", big)) _exit(13);
    if (Errors().size() != errorsBefore + 1) _exit(11);
    if (store->Read("big") != PrefValue(big)) _exit(12);
    // _exit runs no destructors, so the store is not closed and the refused value gets no further
    // chance to be saved.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto store = SqlitePrefsStore::Open(file_);
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(store->SetAside().empty());
  EXPECT_EQ(store->Read("before"), PrefValue(int32_t{1}));
  EXPECT_FALSE(store->Has("big"));
}

// A full disk in the middle of play: the changes it refused stay pending with one line and the
// reason, land with the first commit that fits again (the next write, a retry, the close), and
// the next run finds everything the player did.
TEST_F(SqlitePrefsStoreTest, ChangesTheDiskRefusedStayPendingAndLandOnceItHasRoom) {
  // The three ways a pending change can reach the file; each runs in a new child, so neither limit
  // nor ignored signal carries over.
  enum Retry { kNextWrite, kRetryPending, kClose };
  for (Retry how : {kNextWrite, kRetryPending, kClose}) {
    SCOPED_TRACE(how);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto store = SqlitePrefsStore::Open(file_);
      store->Write("Coins", int32_t{9000});
      signal(SIGXFSZ, SIG_IGN);
      // Just the soft limit is lowered. An unprivileged process may raise it again up to the hard
      // limit but cannot raise a lowered hard limit, and the test has to make room later.
      rlimit full{32 * 1024, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &full) != 0) _exit(10);
      const std::string filler(64 * 1024, 'f');
      log_.clear();
      if (store->Write("filler", filler)) _exit(11);
      // Small enough to fit by itself, yet refused as well while the oversized filler is still
      // pending.
      if (store->Write("Coins", int32_t{65500})) _exit(12);
      if (store->Write("UnlockedLevel", int32_t{5})) _exit(13);
      if (store->Delete("SelectedLevel")) _exit(14);
      if (Errors().size() != 1) _exit(15);  // one line, not one per change
      if (store->UnsavedReason().empty()) _exit(16);
      // filler, Coins, UnlockedLevel and the delete of SelectedLevel make four: deleting a key
      // that was never written counts too. The first Coins write was saved before the limit.
      if (store->PendingCount() != 4) _exit(17);
      if (store->RetryPending()) _exit(18);  // still full
      rlimit room{RLIM_INFINITY, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &room) != 0) _exit(19);
      if (how == kNextWrite && !store->Write("SelectedMode", int32_t{1})) _exit(20);
      if (how == kRetryPending && !store->RetryPending()) _exit(21);
      if (how != kClose && !store->UnsavedReason().empty()) _exit(22);
      // The close must be explicit, since _exit would skip the destructor and with it the last
      // attempt to save.
      if (how == kClose) store.reset();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto store = SqlitePrefsStore::Open(file_);
    EXPECT_EQ(store->Read("Coins"), PrefValue(int32_t{65500}));
    EXPECT_EQ(store->Read("UnlockedLevel"), PrefValue(int32_t{5}));
    EXPECT_TRUE(store->Has("filler"));
    EXPECT_FALSE(store->Has("SelectedLevel"));
  }
}

// A real small filesystem: full, and then read-only, as the player's device may be.
TEST_F(SqlitePrefsStoreTest, OnARealFullOrReadOnlyDiskNothingIsLostSilently) {
  // Checks inside the body return a number of their own instead of using test macros, so the value
  // compared below tells which one failed; 0 means all held.
  const int full = testsupport::RunOnPrivateTmpfs(dir_, "size=2m", [&]() -> int {
    auto store = SqlitePrefsStore::Open(file_);
    if (!store->Write("Coins", int32_t{9000})) return 10;
    {
      // Writes 4 KiB blocks until one fails, at most 512 on a 2 MiB disk. The stream closes with
      // the block, so removing the file later really frees its space.
      std::ofstream ballast(dir_ / "ballast", std::ios::binary);
      const std::string block(4096, 'x');
      while (ballast.write(block.data(), block.size())) {
      }
    }
    log_.clear();
    // Early writes may still fit in space the store already holds, so one refusal among the fifty
    // is enough.
    bool refused = false;
    // Progress goes on while the disk is full: some of it cannot be kept.
    for (int i = 0; i < 50; ++i)
      refused |= !store->Write("big" + std::to_string(i), std::string(1024, 'b'));
    store->Write("Coins", int32_t{65500});
    if (!refused || store->UnsavedReason().empty()) return 11;
    if (Errors().size() != 1) return 12;
    fs::remove(dir_ / "ballast");
    if (!store->RetryPending() || !store->UnsavedReason().empty()) return 13;
    store.reset();
    auto again = SqlitePrefsStore::Open(file_);
    if (again->Read("Coins") != PrefValue(int32_t{65500})) return 14;
    // The last of the fifty keys, written when the disk was full, so its presence shows the retry
    // saved the backlog.
    if (!again->Has("big49")) return 15;
    return 0;
  });
  // Returns from the test, so the read-only half below is skipped as well.
  if (full == testsupport::kNoMount) GTEST_SKIP() << "no private tmpfs on this machine";
  EXPECT_EQ(full, 0);

  const int readOnly = testsupport::RunOnPrivateTmpfs(dir_, "size=1m", [&]() -> int {
    // The temporary store closes at the end of this statement. A file still open for writing would
    // make the read-only remount fail.
    SqlitePrefsStore::Open(file_)->Write("Coins", int32_t{300});
    if (!testsupport::RemountReadOnly(dir_)) return 20;
    log_.clear();
    auto store = SqlitePrefsStore::Open(file_);
    if (store->Read("Coins") != PrefValue(int32_t{300})) return 25;  // progress still shows
    if (store->Write("Coins", int32_t{400})) return 21;
    if (store->Read("Coins") != PrefValue(int32_t{400})) return 22;
    if (store->UnsavedReason().empty() || Errors().empty()) return 23;
    // A good file that cannot be written is not a bad file, so it stays where it is.
    if (!store->SetAside().empty()) return 24;
    // A first run on a read-only folder is told what the folder said, not that a file is missing.
    auto fresh = SqlitePrefsStore::Open(dir_ / "new.db");
    if (fresh->UnsavedReason() !=
        "cannot create a file in " + dir_.string() + ": Read-only file system")
      return 26;
    return 0;
  });
  EXPECT_EQ(readOnly, 0);
}

// The facade over the world's store: a value of another type reads as the default.
class PlayerPrefsTest : public SqlitePrefsStoreTest {
 protected:
  void SetUp() override {
    // The base goes first because it sets file_, which the store opened below needs.
    SqlitePrefsStoreTest::SetUp();
    World::Fresh();
    World::Get().SetPrefs(std::shared_ptr<PrefsStore>(SqlitePrefsStore::Open(file_)));
  }
  void TearDown() override {
    // Reverse order of SetUp: the world is replaced while the folder and the log sink its store
    // was opened with still exist.
    World::Fresh();
    SqlitePrefsStoreTest::TearDown();
  }
};

TEST_F(PlayerPrefsTest, ReadOfAnotherTypeGivesTheDefault) {
  PlayerPrefs::SetInt("int", 12);
  PlayerPrefs::SetFloat("float", 2.5f);
  PlayerPrefs::SetString("text", "12");

  EXPECT_EQ(PlayerPrefs::GetInt("int", -1), 12);
  // No conversion takes place: 2.5 is not cut to 2, the text "12" is not parsed, and below, the
  // int 12 is not widened to 12.0.
  EXPECT_EQ(PlayerPrefs::GetInt("float", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("text", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetInt("missing", -1), -1);

  EXPECT_EQ(PlayerPrefs::GetFloat("float", 9.0f), 2.5f);
  EXPECT_EQ(PlayerPrefs::GetFloat("int", 9.0f), 9.0f);
  EXPECT_EQ(PlayerPrefs::GetFloat("text", 9.0f), 9.0f);

  EXPECT_EQ(PlayerPrefs::GetString("text", "d"), "12");
  EXPECT_EQ(PlayerPrefs::GetString("int", "d"), "d");
  EXPECT_EQ(PlayerPrefs::GetString("float", "d"), "d");

  // The mismatch is only in what is read: the key is there and stays as written.
  EXPECT_TRUE(PlayerPrefs::HasKey("text"));
  PlayerPrefs::DeleteKey("text");
  EXPECT_FALSE(PlayerPrefs::HasKey("text"));
}

// Reading back with a bare store shows that the facade passes keys on unchanged and keeps each
// value's type.
TEST_F(PlayerPrefsTest, WritesThroughTheFacadeReachTheFile) {
  PlayerPrefs::SetInt("Coins", 200);
  PlayerPrefs::SetFloat("SoundVolume", 0.5f);
  PlayerPrefs::SetString("a", "rewarded ad is called");
  World::Get().SetPrefs(nullptr);  // closes the store

  auto store = SqlitePrefsStore::Open(file_);
  EXPECT_EQ(store->Read("Coins"), PrefValue(int32_t{200}));
  EXPECT_EQ(store->Read("SoundVolume"), PrefValue(0.5f));
  EXPECT_EQ(store->Read("a"), PrefValue("rewarded ad is called"s));
}

}  // namespace
}  // namespace engine
