// UUCP lock files (LCK..NAME in a lock directory), the convention minicom, cu and picocom keep,
// so that a port another program uses is never taken over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

struct UucpLock {
    enum class Outcome : std::uint8_t {
        Taken,        // the lock file is ours now (a stale one of a dead process taken over)
        NotWritable,  // no lock can be made (the directory missing or read-only, a directory
                      // at the lock's name): go on without, and say so
        HeldByOther,  // a live process holds the lock (another port of this one, too)
        StaleKept,    // a lock no live process holds cannot be removed (another user's, in a
                      // sticky folder): go on without one, and say so
    };
    Outcome outcome = Outcome::NotWritable;
    std::filesystem::path file;  // the lock file looked at
    long owner = 0;              // pid of the holder, for HeldByOther; the dead one, for StaleKept
    int sysError = 0;  // why the stale lock could not be removed, or no lock made (NotWritable)
};

// The process a lock file's text names: the pid in decimal, spaces before it and a newline
// after it allowed (the HDB form and the ASCII forms other programs write); nullopt for
// anything else, a number beyond any pid included.
std::optional<long> ParseLockPid(std::string_view text);

// The lock file's name for a device: LCK.. and the node's path below /dev with '/' made '_'
// (LCK..ttyUSB0, LCK..pts_3), of the real node behind symbolic links (by-id names).
std::string UucpLockName(const std::filesystem::path& devicePath);

// Whether the process a lock names is alive (kill(pid, 0)).
bool ProcessLives(long pid);
using LivenessCheck = std::function<bool(long pid)>;

// A stale lock (of a dead process, or naming none, or naming this process without being one it
// holds) is taken over, but removed only while it is still the file found stale: a lock its holder
// removed and another program made anew during the liveness check is that program's, and is left
// alone. lives: for tests that delay it.
UucpLock TakeUucpLock(const std::filesystem::path& lockDir, const std::filesystem::path& devicePath,
                      const LivenessCheck& lives = ProcessLives);

// Removes the lock file when it still holds this process's pid; this process holds it no more.
void ReleaseUucpLock(const std::filesystem::path& file);

}  // namespace vorn::platform
