// Open failures from errno, and their words.
#include "serial/CommOpenFailure.h"

#include <cerrno>
#include <cstring>

namespace vorn {
namespace {

// Sorts errno values into open failures and puts those failures, and locks that could not be
// removed or made, into words. CommPort classifies the errno of a failed open or exclusive claim
// here, but sets Locked, OwnTerminal, SessionTerminal and SettingsRefused itself, since no errno
// maps to them. The describing functions only read the record they are given, so its reason, pid
// and errno must be filled in beforehand.
constexpr const char* kDialoutHint =
    " (serial ports belong to the 'dialout' group: sudo usermod -aG dialout $USER, then log in "
    "again)";

// Starts with a space so that callers can append it directly; an errno of 0 adds nothing rather
// than a misleading "Success".
std::string SystemReason(int sysError) {
    return sysError != 0 ? std::string(" (") + std::strerror(sysError) + ")" : std::string();
}

}  // namespace

CommOpenFailure OpenFailureForError(int sysError) {
    switch (sysError) {
        case 0:
            return CommOpenFailure::None;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return CommOpenFailure::Missing;
        case EBUSY:
        // A non-blocking flock() reports a lock held elsewhere this way.
        case EWOULDBLOCK:
            return CommOpenFailure::Busy;
        case EACCES:
        case EPERM:
        case EROFS:
            return CommOpenFailure::PermissionDenied;
        case ENOTTY:
        case EISDIR:
            return CommOpenFailure::NotATerminal;
        default:
            return CommOpenFailure::Other;
    }
}

std::string DescribeOpenFailure(const CommOpenError& error) {
    switch (error.reason) {
        case CommOpenFailure::None:
            return "no failure";
        case CommOpenFailure::Missing:
            return "missing (no such device)";
        case CommOpenFailure::Busy:
            return "busy (another program holds the port)";
        case CommOpenFailure::Locked:
            return "busy (locked by process " + std::to_string(error.lockOwner) + ")";
        case CommOpenFailure::PermissionDenied:
            return std::string("permission denied") + kDialoutHint;
        case CommOpenFailure::NotATerminal:
            return "not a serial device";
        case CommOpenFailure::OwnTerminal:
            return "this program's own terminal";
        case CommOpenFailure::SessionTerminal:
            return "in use as a terminal (a login or a shell runs on it)";
        case CommOpenFailure::SettingsRefused:
            return "settings refused by the device" + SystemReason(error.sysError);
        // Leaves the switch for the general wording below, which adds the errno text.
        case CommOpenFailure::Other:
            break;
    }
    return "failed" + SystemReason(error.sysError);
}

std::string DescribeStaleLock(const CommStaleLock& lock) {
    if (lock.file.empty()) {
        return {};
    }
    // Tested before the owner: CommPort sets that to 0 here, which would read as a stale lock
    // naming no process.
    if (lock.notMade) {
        return "the lock " + lock.file + " could not be made" + SystemReason(lock.sysError) +
               "; the port is held without a lock";
    }
    const std::string whose = lock.owner > 0 ? " of process " + std::to_string(lock.owner)
                                             : std::string(" naming no process");
    return "the stale lock " + lock.file + whose + " could not be removed" +
           SystemReason(lock.sysError) + "; the port is held without a lock";
}

}  // namespace vorn
