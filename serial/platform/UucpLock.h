// UUCP lock files (LCK..NAME in a lock directory), the convention minicom, cu and picocom keep,
// so that a port another program uses is never taken over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::platform {

struct UucpLock {
    enum class Outcome : std::uint8_t {
        Taken,        // the lock file is ours now (a stale one of a dead process taken over)
        NotWritable,  // the directory cannot take a lock (missing, read-only): go on without
        HeldByOther,  // a live process holds the lock
    };
    Outcome outcome = Outcome::NotWritable;
    std::filesystem::path file;  // the lock file looked at
    long owner = 0;              // pid of the holder, for HeldByOther
};

// The lock file's name for a device: LCK.. and the node's path below /dev with '/' made '_'
// (LCK..ttyUSB0, LCK..pts_3), of the real node behind symbolic links (by-id names).
std::string UucpLockName(const std::filesystem::path& devicePath);

UucpLock TakeUucpLock(const std::filesystem::path& lockDir,
                      const std::filesystem::path& devicePath);

// Removes the lock file when it still holds this process's pid.
void ReleaseUucpLock(const std::filesystem::path& file);

}  // namespace vorn::platform
