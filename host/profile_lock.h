#pragma once
// One copy of the game per profile: an advisory lock on "profile.lock" in the data directory,
// held for the whole run. The holder's process id is written into the file, so a second copy
// can say who has the profile.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host {

class ProfileLock {
 public:
  static constexpr const char* kFileName = "profile.lock";

  ProfileLock() = default;
  ~ProfileLock();
  ProfileLock(ProfileLock&& other) noexcept;
  ProfileLock& operator=(ProfileLock&& other) noexcept;

  struct Result {
    // Set when another process holds the profile; then nothing was changed.
    bool held = false;
    std::optional<pid_t> holder;  // when the holder wrote its id
    // Set when no lock file could be had at all (a read-only directory, say): the run goes on
    // without the lock, and the store reports what it cannot keep.
    std::string problem;
  };

  // Takes the lock of dir, or reports who holds it. The lock is released when the object goes.
  static ProfileLock Acquire(const std::filesystem::path& dir, Result* result);
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace host
