/*
 * Reads whole regular files up to a size limit, and creates new files without replacing existing
 * ones. WriteNewFile fills a hidden partial file and hands it to RenameNoReplace only after every
 * byte is written and the close has succeeded, so the final name never shows half a file.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// Closes the descriptor on every early return; -1 means nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<std::string> Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes,
                                           std::string* why) {
  // O_NONBLOCK makes opening a FIFO return at once instead of waiting for a writer.
  Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (f.fd < 0) return Refuse(why, std::strerror(errno));
  struct stat st {};
  // Asks the open descriptor, not the path, so the checks hold for the very file being read.
  if (::fstat(f.fd, &st) != 0) return Refuse(why, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Refuse(why, "not a regular file");
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
    return Refuse(why, "larger than " + std::to_string(maxBytes) + " bytes");
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(f.fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(why, std::strerror(errno));
    if (n == 0) break;  // shrank while we read: keep what is there
    got += static_cast<size_t>(n);
  }
  data.resize(got);
  return data;
}

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, int* err) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two errors lead to the fallback; others, such as an existing target, go to the
  // caller.
  if (errno != EINVAL && errno != ENOSYS) {
    *err = errno;
    return false;
  }
  // Filesystems without RENAME_NOREPLACE: a hard link also refuses an existing target.
  if (::link(from.c_str(), to.c_str()) != 0) {
    *err = errno;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view data, int* err) {
  // Built by appending: g++ 12 at -O3 takes "literal" + std::string for an overlapping copy.
  std::string hidden = ".";
  hidden += path.filename().string();
  hidden += ".partial";
  // In the target's own directory, so the rename stays within one filesystem.
  const std::filesystem::path partial = path.parent_path() / hidden;
  // O_TRUNC empties a partial left by an interrupted write; O_NOFOLLOW fails if the name is a
  // symbolic link.
  Fd f{::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644)};
  if (f.fd < 0) {
    *err = errno;
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      ::unlink(partial.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Closed by hand because some filesystems report a write error only here; f.fd then becomes -1
  // so the destructor does not close it twice.
  if (::close(f.fd) != 0) {
    f.fd = -1;
    *err = errno;
    ::unlink(partial.c_str());
    return false;
  }
  f.fd = -1;
  if (!RenameNoReplace(partial, path, err)) {
    ::unlink(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace engine
