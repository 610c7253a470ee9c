// UUCP lock files (LCK..NAME in a lock directory), the convention minicom, cu and picocom keep,
// so that a port another program uses is never taken over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::platform {

struct UucpLock {
    enum class Outcome : std::uint8_t {
        Taken,        // the lock file is ours now (a stale one of a dead process taken over)
        NotWritable,  // the directory cannot take a lock (missing, read-only): go on without
        HeldByOther,  // a live process holds the lock
        StaleKept,    // a lock no live process holds cannot be removed (another user's, in a
                      // sticky folder): go on without one, and say so
    };
    Outcome outcome = Outcome::NotWritable;
    std::filesystem::path file;  // the lock file looked at
    long owner = 0;              // pid of the holder, for HeldByOther; the dead one, for StaleKept
    int sysError = 0;            // why the stale lock could not be removed, for StaleKept
};

// The process a lock file's text names: the pid in decimal, spaces before it and a newline
// after it allowed (the HDB form and the ASCII forms other programs write); nullopt for
// anything else, a number beyond any pid included.
std::optional<long> ParseLockPid(std::string_view text);

// The lock file's name for a device: LCK.. and the node's path below /dev with '/' made '_'
// (LCK..ttyUSB0, LCK..pts_3), of the real node behind symbolic links (by-id names).
std::string UucpLockName(const std::filesystem::path& devicePath);

UucpLock TakeUucpLock(const std::filesystem::path& lockDir,
                      const std::filesystem::path& devicePath);

// Removes the lock file when it still holds this process's pid.
void ReleaseUucpLock(const std::filesystem::path& file);

}  // namespace vorn::platform
