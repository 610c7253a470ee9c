// POSIX serial device access: termios line settings, modem lines, and transfers bounded by poll().
#include "serial/platform/PlatformPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace vorn::platform {
namespace {

constexpr speed_t kAdapterSpeed = B57600;
constexpr tcflag_t kAdapterControlBits = CSIZE | PARENB | CSTOPB | CLOCAL | CREAD | CRTSCTS;
constexpr tcflag_t kAdapterControlValue = CS8 | CLOCAL | CREAD;
constexpr tcflag_t kSoftwareFlowBits = IXON | IXOFF | IXANY;

using Clock = std::chrono::steady_clock;

OpenFailure FailureFor(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return OpenFailure::Missing;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenFailure::Busy;
        case EACCES:
        case EPERM:
        case EROFS:
            return OpenFailure::PermissionDenied;
        case ENOTTY:
        case EISDIR:
            return OpenFailure::NotATerminal;
        case ENAMETOOLONG:
            return OpenFailure::NameTooLong;
        default:
            return OpenFailure::Other;
    }
}

OpenResult FailOpen(int fd, int error) {
    if (fd >= 0) {
        ::close(fd);
    }
    return {kNoPort, FailureFor(error), error};
}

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

// Waits until the device is ready for `events` or the deadline has passed. A hang-up or error
// without the wanted event is a failure: the device is gone, and waiting longer cannot help.
Readiness WaitFor(PortHandle port, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{port, events, 0};
        timespec left = Remaining(deadline);
        const int ready = ::ppoll(&entry, 1, &left, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Readiness::Failed;
        }
        if (ready == 0) {
            return Readiness::TimedOut;
        }
        if ((entry.revents & events) != 0) {
            return Readiness::Ready;
        }
        return Readiness::Failed;  // POLLHUP, POLLERR or POLLNVAL without the wanted event
    }
}

bool SetModemLine(PortHandle port, int line, bool on) {
    return ::ioctl(port, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}

bool LacksModemLines(int error) {
    return error == ENOTTY || error == EINVAL;
}

}  // namespace

OpenResult OpenExclusive(const char* devicePath) {
    const int fd = ::open(devicePath, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return FailOpen(-1, errno);
    }
    if (!::isatty(fd)) {
        return FailOpen(fd, ENOTTY);
    }
    // TIOCEXCL keeps other unprivileged openers out; the lock also stops cooperating root
    // processes, and every other program that locks serial devices the same way.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        return FailOpen(fd, errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return FailOpen(fd, errno);
    }
    return {fd, OpenFailure::None, 0};
}

bool ApplyAdapterLineSettings(PortHandle port) {
    termios settings{};
    if (::tcgetattr(port, &settings) != 0) {
        return false;
    }
    // cfmakeraw changes only the bits of byte-wise, unprocessed transfer; every other bit stays as
    // the device reported it.
    ::cfmakeraw(&settings);
    settings.c_cflag = (settings.c_cflag & ~kAdapterControlBits) | kAdapterControlValue;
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
           (actual.c_iflag & kSoftwareFlowBits) == 0 &&
           (actual.c_lflag & (ICANON | ECHO | ISIG)) == 0 && actual.c_cc[VMIN] == 0 &&
           actual.c_cc[VTIME] == 0;
}

void RequestLowLatency(PortHandle port) {
    serial_struct info{};
    if (::ioctl(port, TIOCGSERIAL, &info) != 0) {
        return;  // not a UART-style driver: nothing to ask for
    }
    if ((info.flags & ASYNC_LOW_LATENCY) == 0) {
        info.flags |= ASYNC_LOW_LATENCY;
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
            result.failed = true;
            return result;
        }
        const Readiness ready = WaitFor(port, POLLOUT, deadline);
        if (ready != Readiness::Ready) {
            result.failed = ready == Readiness::Failed;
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
        const Readiness ready = WaitFor(port, POLLIN, deadline);
        if (ready != Readiness::Ready) {
            result.failed = ready == Readiness::Failed;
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
        result.failed = true;
        return result;
    }
    return result;
}

void Close(PortHandle port) {
    ::close(port);
}

}  // namespace vorn::platform
