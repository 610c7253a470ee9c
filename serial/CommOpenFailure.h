// Why a port could not be opened, and the one wording of it that every front end shows.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

enum class CommOpenFailure : std::uint8_t {
    None,
    Missing,           // no such device
    Busy,              // another process holds it open for its exclusive use
    Locked,            // a live UUCP lock file of another process names it
    PermissionDenied,  // no read/write access to the device
    NotATerminal,      // the path opens but is no serial device
    OwnTerminal,       // the program's own controlling terminal
    SessionTerminal,   // another session's controlling terminal (a login or a shell runs on it)
    SettingsRefused,   // the device did not keep the adapter's line settings
    Other,             // see sysError
};

struct CommOpenError {
    CommOpenError() = default;
    CommOpenError(CommOpenFailure why, int error = 0) : reason(why), sysError(error) {}

    CommOpenFailure reason = CommOpenFailure::None;
    int sysError = 0;      // errno of the failing call, 0 where none
    long lockOwner = 0;    // pid in the lock file, for Locked
    std::string lockFile;  // the lock file, for Locked
};

// A lock file no live process holds that the open could not remove (another user's, in a
// sticky lock folder): the port was taken without a lock of its own.
// A port held without its lock file: a stale lock that could not be removed, or no lock that
// could be made at all (an unwritable or missing lock folder, a directory at the lock's name).
struct CommStaleLock {
    std::string file;      // empty where there was none
    long owner = 0;        // the dead pid it names, 0 where it names none
    int sysError = 0;      // why it could not be removed, or made
    bool notMade = false;  // no lock could be made (no stale one in the way)
};

// "the stale lock FILE of process N could not be removed (Operation not permitted); the port is
// held without a lock", "the lock FILE could not be made (Permission denied); the port is held
// without a lock": "" where file is empty.
std::string DescribeStaleLock(const CommStaleLock& lock);

// The failure for an errno of open(), ioctl() or flock() on a serial device.
CommOpenFailure OpenFailureForError(int sysError);

// "missing (no such device)", "busy (another program holds the port)", ... : what went wrong,
// with the usual remedy where there is one (the dialout group for a permission).
std::string DescribeOpenFailure(const CommOpenError& error);

}  // namespace vorn
