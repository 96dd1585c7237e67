// One copy of the game per profile, and runs that cannot keep progress say so.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/profile_lock.h"
#include "platform/prefs.h"
#include "support/game_process.h"
#include "support/private_mount.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::ProfileLock;

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives -1 when the key is absent or holds another type, a value that no test here stores. The
// store is opened afresh for each call, so the answer comes from the file and not from an earlier
// handle.
int StoredCoins(const fs::path& dir) {
  auto v = engine::SqlitePrefsStore::Open(dir / "profile.db")->Read("Coins");
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : -1;
}

TEST(ProfileLock, HeldForTheRunAndNamesItsHolder) {
  testsupport::TempDir tmp;
  ProfileLock::Result first, second;
  {
    ProfileLock lock = ProfileLock::Acquire(tmp.path(), &first);
    EXPECT_TRUE(lock.locked());
    EXPECT_FALSE(first.held);
    EXPECT_EQ(ReadAll(tmp.path() / "profile.lock"), std::to_string(::getpid()) + "\n");
    // The second attempt comes from the same process and is still refused, so the lock belongs to
    // the object and not to the process. That is also why the reported holder is this test's own
    // process id.
    ProfileLock other = ProfileLock::Acquire(tmp.path(), &second);
    EXPECT_FALSE(other.locked());
    EXPECT_TRUE(second.held);
    EXPECT_EQ(second.holder, ::getpid());
  }
  // Released with the object: the next copy gets it.
  ProfileLock again = ProfileLock::Acquire(tmp.path(), &second);
  EXPECT_TRUE(again.locked());
}

TEST(ProfileLock, ASecondCopyNamesTheHolderInOneLineAndTouchesNothing) {
  testsupport::TempDir tmp;
  {
    auto store = engine::SqlitePrefsStore::Open(tmp.path() / "profile.db");
    store->Write("Coins", int32_t{6000});
  }
  ProfileLock::Result held;
  // Taken before the files are counted, so that the lock file is part of both counts and only
  // something the second copy adds would make a difference.
  ProfileLock lock = ProfileLock::Acquire(tmp.path(), &held);
  ASSERT_TRUE(lock.locked());
  const auto before = fs::last_write_time(tmp.path() / "profile.db");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.path())) ++files;

  testsupport::GameRun r =
      testsupport::RunGame("--headless --autoplay --seconds 5 --data-dir " + tmp.str());
  EXPECT_NE(r.status, 0);
  // Compares the whole output and not a part of it: one extra line from the second copy, such as a
  // scene or a profile notice, would fail the test.
  EXPECT_EQ(r.out, "carcombat: the profile in " + tmp.str() + " is in use by process " +
                       std::to_string(::getpid()) + "; quit that copy first\n");
  EXPECT_EQ(fs::last_write_time(tmp.path() / "profile.db"), before);
  int after = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.path())) ++after;
  EXPECT_EQ(after, files);
  EXPECT_EQ(StoredCoins(tmp.path()), 6000);
}

bool Has(const std::string& out, const std::string& text) {
  return out.find(text) != std::string::npos;
}

TEST(UnsavedProgress, ADataDirectoryThatCannotBeUsedFailsTheAutoplayAndSaysWhy) {
  testsupport::TempDir tmp;
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // game is pointed at a plain file as its data directory.
  std::ofstream(tmp.path() / "a-file") << "not a folder";
  testsupport::GameRun r = testsupport::RunGame("--headless --autoplay --seed 3 --data-dir " +
                                                (tmp.path() / "a-file").string());
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "Progress not saved: " + (tmp.path() / "a-file").string())) << r.out;
  EXPECT_TRUE(Has(r.out, "autoplay: FAILED: progress not saved: ")) << r.out;
  EXPECT_EQ(ReadAll(tmp.path() / "a-file"), "not a folder");

  // No home to find a folder in: the same, and a plain headless run prints the notice too.
  testsupport::GameRun noHome = testsupport::RunGame(
      "--headless --seconds 1", "-u HOME -u XDG_DATA_HOME -u CARCOMBAT_DATA_DIR");
  EXPECT_TRUE(Has(noHome.out, "Progress not saved: no data directory: HOME is not set"))
      << noHome.out;
}

// A full or read-only disk under a real run: the player is told, the autoplay fails, and the
// profile on the disk is the one that was there, whole.
TEST(UnsavedProgress, AFullOrReadOnlyDiskFailsTheAutoplayAndKeepsTheStoredProfile) {
  testsupport::TempDir tmp;
  for (const char* kind : {"full", "read-only"}) {
    SCOPED_TRACE(kind);
    // The body's return value comes back as rc. Each step has its own number from 30 to 34, so a
    // failed comparison with 0 tells which step went wrong.
    const int rc = testsupport::RunOnPrivateTmpfs(tmp.path(), "size=1m", [&]() -> int {
      // The store is a temporary and closes at the end of the statement, so the 250 coins are
      // written before the disk is filled or made read-only.
      engine::SqlitePrefsStore::Open(tmp.path() / "profile.db")->Write("Coins", int32_t{250});
      // The lock is released at once, because the game started below has to take it for itself.
      ProfileLock::Result unused;
      { ProfileLock::Acquire(tmp.path(), &unused); }  // the lock file exists before the disk fills
      if (std::string(kind) == "full") {
        std::ofstream ballast(tmp.path() / "ballast", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes 4096-byte blocks until the stream fails; with the 1 MB limit that is after 256
        // blocks at most. The ballast stays in place while the game runs.
        while (ballast.write(block.data(), block.size())) {
        }
      } else if (!testsupport::RemountReadOnly(tmp.path())) {
        return 30;
      }
      testsupport::GameRun r =
          testsupport::RunGame("--headless --autoplay --seed 5 --data-dir " + tmp.str());
      if (r.status == 0) return 31;
      if (!Has(r.out, "Progress not saved: ")) return 32;
      if (!Has(r.out, "autoplay: FAILED: progress not saved: ")) return 33;
      std::error_code ec;
      // Makes room again before the profile is reopened. The form with an error code doesn't throw
      // on the read-only pass, where there is no ballast to remove.
      fs::remove(tmp.path() / "ballast", ec);
      if (StoredCoins(tmp.path()) != 250) return 34;
      return 0;
    });
    // Skipping leaves the test at once, so a machine that can't mount doesn't try the second kind
    // either.
    if (rc == testsupport::kNoMount) GTEST_SKIP() << "no private tmpfs on this machine";
    EXPECT_EQ(rc, 0);
  }
}

}  // namespace
