// UUCP lock files in the HDB form: the holder's pid as ten characters and a newline, made whole
// by link() so that no other program ever reads a half-written one. Anyone may write the lock
// folder, so what stands there is read as a stranger's file.
#include "serial/platform/UucpLock.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>

#include "serial/platform/SmallFile.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDevDir = "/dev/";
constexpr int kAttempts = 2;  // a stale lock removed, or a race lost, once
// A lock holds a pid of ten characters and a newline; anything longer names no process.
constexpr std::size_t kLockTextLimit = 64;

// A regular lock file this process may not read: it may well be a live process's.
constexpr long kUnreadableLock = -1;

// The pid a lock file names: nullopt where there is no file, 0 for one that names no process
// (garbage, a number out of range, no regular file: a FIFO, a link, a directory), and
// kUnreadableLock for a regular file that cannot be read.
std::optional<long> LockOwner(const fs::path& file) {
    const std::optional<std::string> text = ReadSmallFile(file, kLockTextLimit + 1);
    if (!text) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) {
            return errno == ENOENT ? std::nullopt : std::optional<long>(0);
        }
        return S_ISREG(info.st_mode) ? kUnreadableLock : 0;
    }
    if (text->size() > kLockTextLimit) {
        return 0;
    }
    return ParseLockPid(*text).value_or(0);
}

bool ProcessLives(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Writes our pid into a file of our own beside the lock, under a name nobody can foresee, then
// links it in under the lock's name: the lock appears whole or not at all. 0, or the errno of
// the step that failed.
int CreateLock(const fs::path& file) {
    std::string draft = (file.parent_path() / ".vorn-lock-XXXXXX").string();
    const int fd = ::mkostemp(draft.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    // Readable by every program that looks at locks; mkostemp made it ours alone.
    const bool written =
        ::fchmod(fd, 0644) == 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    const int error = !written ? EIO : ::link(draft.c_str(), file.c_str()) == 0 ? 0 : errno;
    ::unlink(draft.c_str());
    return error;
}

}  // namespace

std::optional<long> ParseLockPid(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(first);
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::string UucpLockName(const fs::path& devicePath) {
    std::error_code error;
    fs::path real = fs::canonical(devicePath, error);
    if (error) {
        real = devicePath.lexically_normal();
    }
    const std::string path = real.string();
    std::string name =
        path.starts_with(kDevDir) ? path.substr(kDevDir.size()) : real.filename().string();
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

UucpLock TakeUucpLock(const fs::path& lockDir, const fs::path& devicePath) {
    UucpLock lock;
    lock.file = lockDir / UucpLockName(devicePath);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (const std::optional<long> owner = LockOwner(lock.file)) {
            if (*owner == kUnreadableLock || (*owner != ::getpid() && ProcessLives(*owner))) {
                lock.outcome = UucpLock::Outcome::HeldByOther;
                lock.owner = std::max(*owner, 0L);
                return lock;
            }
            // Stale: its process is gone. Where it cannot be removed, nobody can lock anew; in
            // a sticky folder that is someone else's leftover, which is worth saying.
            if (::unlink(lock.file.c_str()) != 0 && errno != ENOENT) {
                lock.outcome =
                    errno == EPERM ? UucpLock::Outcome::StaleKept : UucpLock::Outcome::NotWritable;
                lock.owner = *owner;
                lock.sysError = errno;
                return lock;
            }
        }
        const int error = CreateLock(lock.file);
        if (error == 0) {
            lock.outcome = UucpLock::Outcome::Taken;
            return lock;
        }
        if (error != EEXIST) {
            lock.outcome = UucpLock::Outcome::NotWritable;
            return lock;
        }
        // Another program made the lock meanwhile: look at it again.
    }
    const std::optional<long> owner = LockOwner(lock.file);
    lock.outcome = UucpLock::Outcome::HeldByOther;
    lock.owner = std::max(owner.value_or(0), 0L);
    return lock;
}

void ReleaseUucpLock(const fs::path& file) {
    if (LockOwner(file) == ::getpid()) {
        ::unlink(file.c_str());
    }
}

}  // namespace vorn::platform
