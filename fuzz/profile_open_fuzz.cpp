// A profile file of any bytes opened as the player's store, then read and written.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_target.h"
#include "platform/log.h"
#include "platform/prefs.h"

CARCOMBAT_FUZZ_TARGET(profile_open) {
  namespace fs = std::filesystem;
  // Made once per process and reused by every input; the process id in the name keeps fuzzers
  // running side by side out of each other's files.
  static const fs::path dir = [] {
    fs::path d =
        fs::temp_directory_path() / ("carcombat_fuzz_profile_" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  std::error_code ec;
  for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  const fs::path file = dir / "profile.db";
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before the store opens the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  engine::Debug::SetSink([](const engine::LogEntry&) {});
  {
    // The inner block destroys the store while the silent sink is still set.
    auto store = engine::SqlitePrefsStore::Open(file);
    store->Read("Coins");
    store->Has("UnlockedLevel");
    store->Write("Coins", int32_t{65500});
    store->Write("a", std::string("rewarded ad is called"));
    store->Delete("coins");
    store->RetryPending();
    store->UnsavedReason();
  }
  engine::Debug::ResetSink();
  return 0;
}
