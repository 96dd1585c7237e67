#pragma once
// Runs a test body in a child process that has a small tmpfs of its own mounted over a folder,
// in a private mount namespace, so the machine never sees it. Gives a real full disk or a real
// read-only filesystem where the machine allows it (root, or a user namespace).
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

// The body's exit code (0 for success); kNoMount when no private tmpfs could be had.
inline constexpr int kNoMount = 77;

inline int RunOnPrivateTmpfs(const std::filesystem::path& dir, const std::string& options,
                             const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child < 0) return kNoMount;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(kNoMount);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoMount);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) ::_exit(kNoMount);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Makes the tmpfs over dir read-only, from inside the body.
inline bool RemountReadOnly(const std::filesystem::path& dir) {
  return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace testsupport
