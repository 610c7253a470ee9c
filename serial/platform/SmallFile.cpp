// Small files read without blocking, without following a final link, regular files only.
#include "serial/platform/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::platform {
namespace {

// O_NOFOLLOW refuses a link only as the last component of the path; links among the directories
// before it are still followed.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Reads until the end, the limit or an error; -1 when nothing could be read at all.
ssize_t ReadRegular(int fd, char* buffer, std::size_t limit) {
    struct stat info {};
    // Checked on the open descriptor, not the name, so the file judged is the file read even if
    // the name is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    std::size_t total = 0;
    while (total < limit) {
        const ssize_t got = ::read(fd, buffer + total, limit - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Bytes read before an error still count, so a cut-off read looks like a shorter file.
            return total > 0 ? static_cast<ssize_t>(total) : -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

}  // namespace

ssize_t ReadSmallFileFrom(int fd, char* buffer, std::size_t limit) {
    return ReadRegular(fd, buffer, limit);
}

// Adds no terminating NUL: ScanControllingTerminals passes one byte less than its buffer and sets
// it itself.
ssize_t ReadSmallFileAt(int directory, const char* name, char* buffer, std::size_t limit) {
    const int fd = ::openat(directory, name, kOpenFlags);
    if (fd < 0) {
        return -1;
    }
    const ssize_t got = ReadRegular(fd, buffer, limit);
    ::close(fd);
    return got;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), kOpenFlags);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text(limit, '\0');
    const ssize_t got = ReadRegular(fd, text.data(), limit);
    ::close(fd);
    if (got < 0) {
        return std::nullopt;
    }
    // A result of exactly limit bytes may be cut short; LookAtLock asks for 65 to detect more than
    // 64.
    text.resize(static_cast<std::size_t>(got));
    return text;
}

}  // namespace vorn::platform
