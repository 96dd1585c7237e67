#pragma once
// Reading files on the frame thread without ever waiting on one. Only regular files are read:
// a FIFO, a device or a socket could keep a read waiting for as long as nobody writes to it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole regular file, or none with *why set (when given): missing, not a regular file,
// longer than maxBytes, or unreadable. The file is opened without blocking, so naming a FIFO
// answers at once.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes,
                                           std::string* why = nullptr);

// Renames without ever replacing an existing file; on failure *err holds the errno.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, int* err);

// Writes data to a new file at path, through a temporary beside it, so a reader sees the whole
// file or none. Never replaces an existing file: an existing path fails with *err = EEXIST.
bool WriteNewFile(const std::filesystem::path& path, std::string_view data, int* err);

}  // namespace engine
