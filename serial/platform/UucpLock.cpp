// UUCP lock files in the HDB form: the holder's pid as ten characters and a newline, made whole
// by link() so that no other program ever reads a half-written one.
#include "serial/platform/UucpLock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDevDir = "/dev/";
constexpr int kAttempts = 2;  // a stale lock removed, or a race lost, once

std::optional<long> LockOwner(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    long pid = 0;
    in >> pid;
    return pid;  // 0 for a file that names no process
}

bool ProcessLives(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Writes our pid into a file of our own beside the lock, then links it in under the lock's
// name: the lock appears whole or not at all. 0, or the errno of the step that failed.
int CreateLock(const fs::path& file) {
    const fs::path draft = file.parent_path() /
                           (".vorn-" + std::to_string(::getpid()) + "-" + file.filename().string());
    const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    const int error = !written ? EIO : ::link(draft.c_str(), file.c_str()) == 0 ? 0 : errno;
    ::unlink(draft.c_str());
    return error;
}

}  // namespace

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
            if (*owner != ::getpid() && ProcessLives(*owner)) {
                lock.outcome = UucpLock::Outcome::HeldByOther;
                lock.owner = *owner;
                return lock;
            }
            // Stale: its process is gone. Where it cannot be removed, nobody can lock anew.
            if (::unlink(lock.file.c_str()) != 0 && errno != ENOENT) {
                lock.outcome = UucpLock::Outcome::NotWritable;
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
    lock.owner = owner.value_or(0);
    return lock;
}

void ReleaseUucpLock(const fs::path& file) {
    if (LockOwner(file) == ::getpid()) {
        ::unlink(file.c_str());
    }
}

}  // namespace vorn::platform
