#include "host/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace host {

ProfileLock::~ProfileLock() {
  // Closing releases the lock; the file stays, so no other copy races on making it anew.
  if (fd_ >= 0) ::close(fd_);
}

ProfileLock::ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ProfileLock& ProfileLock::operator=(ProfileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ProfileLock ProfileLock::Acquire(const std::filesystem::path& dir, Result* result) {
  *result = {};
  ProfileLock lock;
  const std::filesystem::path file = dir / kFileName;
  // Never truncated on open: a holder's id stays readable until we have the lock ourselves.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    result->problem = file.string() + ": " + std::strerror(errno);
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      result->held = true;
      char buf[32] = {};
      ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      long long pid = 0;
      if (n > 0) {
        auto [end, ec] = std::from_chars(buf, buf + n, pid);
        if (ec == std::errc() && end != buf && pid > 0) result->holder = static_cast<pid_t>(pid);
      }
    } else {
      result->problem = file.string() + ": " + std::strerror(err);
    }
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  const std::string id = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) < 0) {
    // The lock holds either way; only the name of the holder is missing.
  }
  return lock;
}

}  // namespace host
