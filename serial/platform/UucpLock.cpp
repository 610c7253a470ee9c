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
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "base/UniqueFd.h"
#include "serial/platform/SmallFile.h"

namespace vorn::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDevDir = "/dev/";
constexpr int kAttempts = 3;  // a stale lock removed, or a race lost, twice
// A lock holds a pid of ten characters and a newline; anything longer names no process.
constexpr std::size_t kLockTextLimit = 64;

// A regular lock file this process may not read: it may well be a live process's.
constexpr long kUnreadableLock = -1;
// RemoveStale found another file at the lock's name than the one it had looked at.
constexpr int kReplaced = -1;

// The lock files this process made and holds now (a port of its own has the device open): a
// lock naming this process is another port's of this process when it is among them, and a
// leftover of an earlier process that had this pid when it is not. A forked child starts with
// none: the parent's locks name the parent.
struct HeldLocks {
    std::mutex mutex;
    pid_t pid = 0;  // the process the files are this process's for
    std::set<std::string> files;

    // With mutex held: the list, emptied in a child that inherited its parent's.
    std::set<std::string>& Files() {
        if (pid != ::getpid()) {
            pid = ::getpid();
            files.clear();
        }
        return files;
    }
};

// Never destroyed: ports may be closed by exit handlers that run after static destructors.
HeldLocks& TheHeldLocks() {
    static HeldLocks* held = new HeldLocks;
    return *held;
}

bool HeldHere(const fs::path& file) {
    HeldLocks& held = TheHeldLocks();
    const std::lock_guard lock(held.mutex);
    return held.Files().contains(file.string());
}

void NoteHeld(const fs::path& file, bool holds) {
    HeldLocks& held = TheHeldLocks();
    const std::lock_guard lock(held.mutex);
    if (holds) {
        held.Files().insert(file.string());
    } else {
        held.Files().erase(file.string());
    }
}

// What stood at the lock's name when it was looked at.
struct LockLook {
    // The pid it names: nullopt where there is no file, 0 for one that names no process
    // (garbage, a number out of range, no regular file: a FIFO, a link, a directory), and
    // kUnreadableLock for a regular file that cannot be read.
    std::optional<long> owner;
    dev_t device = 0;
    ino_t inode = 0;
    bool directory = false;
    // The regular file held open while the look is in use: its inode cannot be freed and
    // given to a new lock meanwhile, so the same inode means the same file.
    base::UniqueFd pin;

    bool SameAs(const struct stat& info) const {
        return info.st_dev == device && info.st_ino == inode;
    }
};

LockLook LookAtLock(const fs::path& file) {
    LockLook look;
    struct stat info {};
    look.pin.Reset(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!look.pin) {
        const int error = errno;
        if (::lstat(file.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                look.owner = 0;
            }
            return look;
        }
        look.device = info.st_dev;
        look.inode = info.st_ino;
        look.directory = S_ISDIR(info.st_mode);
        look.owner = S_ISREG(info.st_mode) && error != ELOOP ? kUnreadableLock : 0;
        return look;
    }
    if (::fstat(look.pin.Get(), &info) != 0) {
        look.owner = 0;
        return look;
    }
    look.device = info.st_dev;
    look.inode = info.st_ino;
    look.directory = S_ISDIR(info.st_mode);
    if (!S_ISREG(info.st_mode)) {
        look.owner = 0;
        look.pin.Reset();
        return look;
    }
    std::string text(kLockTextLimit + 1, '\0');
    const ssize_t got = ReadSmallFileFrom(look.pin.Get(), text.data(), text.size());
    if (got < 0) {
        look.owner = kUnreadableLock;
        return look;
    }
    text.resize(static_cast<std::size_t>(got));
    look.owner = text.size() > kLockTextLimit ? 0 : ParseLockPid(text).value_or(0);
    return look;
}

// The pid a lock file names, as LookAtLock has it.
std::optional<long> LockOwner(const fs::path& file) {
    return LookAtLock(file).owner;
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

// Removes the stale lock that look saw, and no other file: a lock whose holder ended may have
// been removed by it and made anew by another program while its liveness was looked at. What
// stands at the name is moved aside at one stroke (rename), and removed only when it is the
// file looked at; another one goes back in place. 0, kReplaced, or the errno of the step that
// failed (EPERM: someone else's file in a sticky folder).
int RemoveStale(const fs::path& file, const LockLook& look) {
    if (look.directory) {
        return EISDIR;  // never ours to remove
    }
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0) {
        return errno == ENOENT ? 0 : errno;
    }
    if (!look.SameAs(now)) {
        return kReplaced;
    }
    std::string aside = (file.parent_path() / ".vorn-stale-XXXXXX").string();
    const int placeholder = ::mkostemp(aside.data(), O_CLOEXEC);
    if (placeholder < 0) {
        return errno;
    }
    ::close(placeholder);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        const int error = errno;
        ::unlink(aside.c_str());
        return error == ENOENT ? 0 : error;
    }
    struct stat moved {};
    const bool same = ::lstat(aside.c_str(), &moved) == 0 && look.SameAs(moved);
    if (!same) {
        // A lock made in the moment between the look and the move: back where it was, never
        // over one made since.
        [[maybe_unused]] const int back = ::link(aside.c_str(), file.c_str());
    }
    ::unlink(aside.c_str());
    return same ? 0 : kReplaced;
}

}  // namespace

bool ProcessLives(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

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

UucpLock TakeUucpLock(const fs::path& lockDir, const fs::path& devicePath,
                      const LivenessCheck& lives) {
    UucpLock lock;
    lock.file = lockDir / UucpLockName(devicePath);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const LockLook look = LookAtLock(lock.file);
        if (const std::optional<long> owner = look.owner) {
            const bool live = *owner == ::getpid() ? HeldHere(lock.file) : lives(*owner);
            if (*owner == kUnreadableLock || live) {
                lock.outcome = UucpLock::Outcome::HeldByOther;
                lock.owner = std::max(*owner, 0L);
                return lock;
            }
            // Stale: its process is gone. Where it cannot be removed, nobody can lock anew; in
            // a sticky folder that is someone else's leftover, which is worth saying.
            const int removed = RemoveStale(lock.file, look);
            if (removed == kReplaced) {
                continue;  // another lock stands there now: look at it
            }
            if (removed != 0) {
                lock.outcome = removed == EPERM ? UucpLock::Outcome::StaleKept
                                                : UucpLock::Outcome::NotWritable;
                lock.owner = *owner;
                lock.sysError = removed;
                return lock;
            }
        }
        const int error = CreateLock(lock.file);
        if (error == 0) {
            NoteHeld(lock.file, true);
            lock.outcome = UucpLock::Outcome::Taken;
            return lock;
        }
        if (error != EEXIST) {
            lock.outcome = UucpLock::Outcome::NotWritable;
            lock.sysError = error;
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
    NoteHeld(file, false);
}

}  // namespace vorn::platform
