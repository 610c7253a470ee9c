// Reading the small files of /proc, /sys, a system root and a lock folder, any of which another
// user may have planted or replaced: a FIFO would block the open, a device would answer as it
// likes, a link would lead anywhere, and a huge file would be read to its end.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vorn::platform {

// The first `limit` bytes at most of the regular file at path, opened without blocking and
// without following a final symbolic link; nullopt for a missing or unreadable path and for
// anything that is no regular file (FIFO, socket, device, directory, symbolic link).
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit);

// The same for a name relative to an open directory, into the caller's buffer: the bytes read,
// or -1.
ssize_t ReadSmallFileAt(int directory, const char* name, char* buffer, std::size_t limit);

// The same for a file already open (from its present offset): -1 unless it is a regular file.
ssize_t ReadSmallFileFrom(int fd, char* buffer, std::size_t limit);

}  // namespace vorn::platform
