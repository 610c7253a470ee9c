// POSIX serial device access: termios line settings, modem lines, and transfers bounded by poll().
#include "serial/platform/PlatformPort.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "serial/platform/SmallFile.h"

namespace vorn::platform {
namespace {

constexpr speed_t kAdapterSpeed = B57600;
constexpr tcflag_t kAdapterControlBits = CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS;
constexpr tcflag_t kAdapterControlValue = CS8 | CLOCAL | CREAD;
// Not a line setting of the adapter's, but held on while the port is: the kernel then drops DTR
// at the last close even when the program is killed.
constexpr tcflag_t kHangUpOnClose = HUPCL;
constexpr tcflag_t kSoftwareFlowBits = IXON | IXOFF | IXANY;

using Clock = std::chrono::steady_clock;

// Time left until the deadline, as poll wants it; never negative.
timespec Remaining(Clock::time_point deadline) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return {0, 0};
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    constexpr long kNsPerSecond = 1'000'000'000L;
    return {static_cast<time_t>(ns / kNsPerSecond), static_cast<long>(ns % kNsPerSecond)};
}

enum class Readiness { Ready, TimedOut, Failed };

struct Wait {
    Readiness readiness;
    int sysError = 0;  // for Failed
};

// Waits until the device is ready for `events` or the deadline has passed. A hang-up or error
// without the wanted event is a failure: the device is gone, and waiting longer cannot help.
Wait WaitFor(PortHandle port, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{port, events, 0};
        timespec left = Remaining(deadline);
        const int ready = ::ppoll(&entry, 1, &left, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {Readiness::Failed, errno};
        }
        if (ready == 0) {
            return {Readiness::TimedOut};
        }
        if ((entry.revents & events) != 0) {
            return {Readiness::Ready};
        }
        // POLLHUP or POLLERR: what a read or write on a hung-up terminal fails with.
        return {Readiness::Failed, (entry.revents & POLLNVAL) != 0 ? EBADF : EIO};
    }
}

// The errno of a transfer call that moved nothing: 0 bytes from a terminal means it hung up.
int TransferError(ssize_t moved) {
    return moved == 0 ? EIO : errno;
}

bool SetModemLine(PortHandle port, int line, bool on) {
    return ::ioctl(port, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool LacksModemLines(int error) {
    return error == ENOTTY || error == EINVAL;
}

}  // namespace

OpenResult OpenDevice(const char* devicePath) {
    const int fd = ::open(devicePath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {kNoPort, errno};
    }
    if (fd > STDERR_FILENO) {
        return {fd, 0};
    }
    // A host that closed a standard stream (a library's host, a daemon) would write its output
    // into the port: it is moved above them.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    return moved < 0 ? OpenResult{kNoPort, error} : OpenResult{moved, 0};
}

bool IsTerminal(PortHandle port) {
    return ::isatty(port) == 1;
}

bool IsOwnControllingTerminal(PortHandle port) {
    // Answers only for the caller's own controlling terminal (ENOTTY for any other).
    return ::tcgetsid(port) >= 0;
}

ControllingTerminals ScanControllingTerminals() {
    ControllingTerminals terminals;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return terminals;
    }
    const int proc = ::dirfd(processes);
    // The fields up to tty_nr fit well within this; the command name is at most 64 bytes.
    char line[256];
    char name[sizeof(dirent::d_name) + sizeof "/stat"];
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;  // not a process
        }
        std::snprintf(name, sizeof name, "%s/stat", entry->d_name);
        const ssize_t length = ReadSmallFileAt(proc, name, line, sizeof line - 1);
        if (length <= 0) {
            continue;  // gone meanwhile
        }
        line[length] = '\0';
        const char* nameEnd = std::strrchr(line, ')');  // the command name may hold anything
        unsigned long ttyNr = 0;
        if (nameEnd == nullptr || std::sscanf(nameEnd + 1, " %*c %*d %*d %*d %lu", &ttyNr) != 1 ||
            ttyNr == 0) {
            continue;
        }
        // tty_nr in the kernel's encoding of a device number.
        const unsigned ttyMajor = static_cast<unsigned>((ttyNr >> 8) & 0xfff);
        const unsigned ttyMinor = static_cast<unsigned>((ttyNr & 0xff) | ((ttyNr >> 12) & 0xfff00));
        terminals.push_back(makedev(ttyMajor, ttyMinor));
    }
    ::closedir(processes);
    std::sort(terminals.begin(), terminals.end());
    terminals.erase(std::unique(terminals.begin(), terminals.end()), terminals.end());
    return terminals;
}

bool IsAmong(PortHandle port, const ControllingTerminals& terminals) {
    struct stat device {};
    return ::fstat(port, &device) == 0 &&
           std::binary_search(terminals.begin(), terminals.end(), device.st_rdev);
}

int TakeExclusive(PortHandle port) {
    // The lock first: it stops every program that locks serial devices the same way, root too,
    // and tells whether the exclusive flag below may be ours to clear.
    if (::flock(port, LOCK_EX | LOCK_NB) != 0) {
        return errno;
    }
    // Root opens a device whose holder set the exclusive flag: that holder still owns it.
    int alreadyExclusive = 0;
    if (::ioctl(port, TIOCGEXCL, &alreadyExclusive) == 0 && alreadyExclusive != 0) {
        ::flock(port, LOCK_UN);
        return EBUSY;
    }
    // TIOCEXCL keeps other unprivileged openers out.
    if (::ioctl(port, TIOCEXCL) != 0) {
        const int error = errno;
        ::flock(port, LOCK_UN);
        return error;
    }
    return 0;
}

void GiveUpExclusive(PortHandle port) {
    ::ioctl(port, TIOCNXCL);
}

bool RememberSettings(PortHandle port, SavedSettings& saved) {
    static_assert(sizeof(termios) <= sizeof saved.m_bytes, "termios outgrew its saved bytes");
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) {
        return false;
    }
    std::memcpy(saved.m_bytes.data(), &settings, sizeof settings);
    saved.m_set = true;
    return true;
}

void RestoreSettings(PortHandle port, SavedSettings& saved) {
    if (!saved.m_set) {
        return;
    }
    termios settings{};
    std::memcpy(&settings, saved.m_bytes.data(), sizeof settings);
    saved.m_set = false;
    termios now{};
    if (::tcgetattr(port, &now) == 0 && ::cfgetospeed(&now) == B0) {
        // DTR was dropped by the hang-up: a speed put back now would raise it again.
        ::cfsetospeed(&settings, B0);
    }
    ::tcsetattr(port, TCSANOW, &settings);
}

bool ApplyAdapterLineSettings(PortHandle port) {
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) {
        return false;
    }
    // cfmakeraw changes only the bits of byte-wise, unprocessed transfer; every other bit stays as
    // the device reported it.
    ::cfmakeraw(&settings);
    settings.c_cflag =
        (settings.c_cflag & ~kAdapterControlBits) | kAdapterControlValue | kHangUpOnClose;
    settings.c_iflag &= ~kSoftwareFlowBits;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, kAdapterSpeed) != 0 ||
        ::cfsetospeed(&settings, kAdapterSpeed) != 0 ||
        ::tcsetattr(port, TCSANOW, &settings) != 0) {
        return false;
    }
    // tcsetattr succeeds when any part of the request was taken: read back what stuck.
    termios actual{};
    if (::tcgetattr(port, &actual) != 0) {
        return false;
    }
    return ::cfgetispeed(&actual) == kAdapterSpeed && ::cfgetospeed(&actual) == kAdapterSpeed &&
           (actual.c_cflag & kAdapterControlBits) == kAdapterControlValue &&
           (actual.c_cflag & kHangUpOnClose) != 0 && (actual.c_iflag & kSoftwareFlowBits) == 0 &&
           (actual.c_lflag & (ICANON | ECHO | ISIG)) == 0 && actual.c_cc[VMIN] == 0 &&
           actual.c_cc[VTIME] == 0;
}

void RequestLowLatency(PortHandle port) {
    serial_struct info{};
    if (::ioctl(port, TIOCGSERIAL, &info) != 0) {
        return;  // not a UART-style driver: nothing to ask for
    }
    constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);
    if ((info.flags & kLowLatency) == 0) {
        info.flags |= kLowLatency;
        ::ioctl(port, TIOCSSERIAL, &info);  // a driver that refuses keeps its timer; still works
    }
}

bool SetDtr(PortHandle port, bool on) {
    if (SetModemLine(port, TIOCM_DTR, on)) {
        return true;
    }
    if (!LacksModemLines(errno)) {
        return false;
    }
    // No modem-control lines: the POSIX hang-up. Output speed B0 drops DTR, a real speed raises it.
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) {
        return false;
    }
    if ((::cfgetospeed(&settings) != B0) == on) {
        return true;  // the line is already where it is asked to be
    }
    if (::cfsetospeed(&settings, on ? kAdapterSpeed : B0) != 0) {
        return false;
    }
    return ::tcsetattr(port, TCSANOW, &settings) == 0;
}

bool SetRts(PortHandle port, bool on) {
    return SetModemLine(port, TIOCM_RTS, on);
}

bool Purge(PortHandle port) {
    return ::tcflush(port, TCIOFLUSH) == 0;
}

TransferResult WriteWithin(PortHandle port, const std::uint8_t* data, std::size_t n,
                           std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    TransferResult result;
    while (result.count < n) {
        const ssize_t written = ::write(port, data + result.count, n - result.count);
        if (written > 0) {
            result.count += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written == 0 || errno != EAGAIN) {
            result.sysError = TransferError(written);
            return result;
        }
        const Wait wait = WaitFor(port, POLLOUT, deadline);
        if (wait.readiness != Readiness::Ready) {
            result.sysError = wait.sysError;
            return result;
        }
    }
    return result;
}

TransferResult ReadWithin(PortHandle port, std::uint8_t* data, std::size_t n,
                          std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    TransferResult result;
    while (result.count < n) {
        const Wait wait = WaitFor(port, POLLIN, deadline);
        if (wait.readiness != Readiness::Ready) {
            result.sysError = wait.sysError;
            return result;
        }
        const ssize_t got = ::read(port, data + result.count, n - result.count);
        if (got > 0) {
            result.count += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Readable but no bytes (end of file) or an I/O error: an unplugged converter. Give up
        // now instead of spinning until the deadline.
        result.sysError = TransferError(got);
        return result;
    }
    return result;
}

void Close(PortHandle port) {
    if (port != kNoPort) {
        ::close(port);
    }
}

std::optional<int> QueryUartType(const std::filesystem::path& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EIO) {
            return PORT_UNKNOWN;  // the serial core refuses to open a port without a UART
        }
        return std::nullopt;
    }
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0;
    ::close(fd);
    return known ? std::optional<int>(info.type) : std::nullopt;
}

}  // namespace vorn::platform
