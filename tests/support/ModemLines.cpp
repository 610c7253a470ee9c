// Modem lines for the test's pseudo-terminals, as a UART has them: loaded before the C library
// (LD_PRELOAD, or linked into a test program), it answers TIOCMGET, TIOCMBIS, TIOCMBIC, TIOCMSET,
// TIOCGSERIAL and TIOCSSERIAL on the terminals that $VORN_MODEM_LINES_PORTS names (paths split by
// ':'), so that the program takes the path of every real board instead of the hang-up fallback.
//
// The board at the far end sees DTR as a pseudo-terminal can show it: DTR off is output speed B0
// on the line, DTR on the program's own speed. The program never sees that speed: tcgetattr shows
// the speed it set, as on a UART, where DTR and the speed are apart. A speed of B0 that the program
// sets itself drops DTR and RTS and a real speed after it raises them, as the kernel's serial core
// does; the last close with HUPCL drops what is still up.
//
// Every change goes as one line into $VORN_MODEM_LINES_LOG, if set: "PATH dtr off", "PATH rts on",
// "PATH low-latency on", and "PATH hang-up" where the program set speed B0 itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#define VORN_INTERPOSED extern "C" __attribute__((visibility("default")))

namespace {

// The kernel's majors of UNIX 98 pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kPtsMajors = 8;
constexpr unsigned kMinorsPerMajor = 256;
constexpr int kLines = TIOCM_DTR | TIOCM_RTS;
constexpr int kLowLatency = static_cast<int>(ASYNC_LOW_LATENCY);

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using IoctlFn = int (*)(int, unsigned long, ...);
using TcGetFn = int (*)(int, termios*);
using TcSetFn = int (*)(int, int, const termios*);
using CloseFn = int (*)(int);

IoctlFn RealIoctl() {
    static const IoctlFn next = Next<IoctlFn>("ioctl");
    return next;
}
TcGetFn RealTcGetAttr() {
    static const TcGetFn next = Next<TcGetFn>("tcgetattr");
    return next;
}
TcSetFn RealTcSetAttr() {
    static const TcSetFn next = Next<TcSetFn>("tcsetattr");
    return next;
}
CloseFn RealClose() {
    static const CloseFn next = Next<CloseFn>("close");
    return next;
}

struct Device {
    std::string path;
    int lines = 0;          // TIOCM_DTR | TIOCM_RTS as the program set them
    speed_t speed = B0;     // the output speed the program set
    int serialFlags = 0;    // what TIOCSSERIAL was given
    std::set<int> handles;  // the program's descriptors of it that came by here
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}
std::map<dev_t, Device>& Devices() {
    static std::map<dev_t, Device> devices;
    return devices;
}
// Whether Devices() holds any, so that every other close of the process passes without the lock.
std::atomic<bool> g_anyDevice{false};

// A child forked while another thread holds the lock would wait for it forever at its first
// close (ChildProcess closes descriptors between fork and exec): no fork while it is held.
__attribute__((constructor)) void KeepTheLockAcrossFork() {
    ::pthread_atfork([] { Lock().lock(); }, [] { Lock().unlock(); }, [] { Lock().unlock(); });
}

bool IsPtsSlave(int fd, struct stat& info) {
    return ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
           major(info.st_rdev) >= kFirstPtsMajor &&
           major(info.st_rdev) < kFirstPtsMajor + kPtsMajors;
}

void Record(const Device& device, std::string_view what) {
    const char* log = ::getenv("VORN_MODEM_LINES_LOG");
    if (log == nullptr || *log == '\0') {
        return;
    }
    const std::string line = device.path + " " + std::string(what) + "\n";
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // One write with O_APPEND: lines of several processes never interleave.
        [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
        RealClose()(fd);
    }
}

void RecordChanges(const Device& device, int before) {
    for (const auto& [bit, name] : {std::pair{TIOCM_DTR, "dtr"}, std::pair{TIOCM_RTS, "rts"}}) {
        if ((before & bit) != (device.lines & bit)) {
            Record(device, std::string(name) + ((device.lines & bit) != 0 ? " on" : " off"));
        }
    }
}

bool Named(dev_t rdev) {
    const char* ports = ::getenv("VORN_MODEM_LINES_PORTS");
    if (ports == nullptr) {
        return false;
    }
    std::string_view rest = ports;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(':'), rest.size());
        const std::string path(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        struct stat named {};
        if (!path.empty() && ::stat(path.c_str(), &named) == 0 && S_ISCHR(named.st_mode) &&
            named.st_rdev == rdev) {
            return true;
        }
    }
    return false;
}

// The device behind fd when it is one of the named terminals; nullptr for anything else. The
// caller holds Lock(). A device seen for the first time has its lines up unless the line's speed
// is B0, as a UART has them after its open.
Device* DeviceOf(int fd, const struct stat& info) {
    const auto known = Devices().find(info.st_rdev);
    if (known != Devices().end()) {
        known->second.handles.insert(fd);
        return &known->second;
    }
    if (!Named(info.st_rdev)) {
        return nullptr;
    }
    termios wire{};
    if (RealTcGetAttr()(fd, &wire) != 0) {
        return nullptr;
    }
    Device& device = Devices()[info.st_rdev];
    const unsigned index =
        (major(info.st_rdev) - kFirstPtsMajor) * kMinorsPerMajor + minor(info.st_rdev);
    device.path = "/dev/pts/" + std::to_string(index);
    device.speed = ::cfgetospeed(&wire);
    device.lines = device.speed == B0 ? 0 : kLines;
    device.handles.insert(fd);
    g_anyDevice = true;
    return &device;
}

// The speed that shows the board DTR: B0 while DTR is off.
speed_t LineSpeed(const Device& device) {
    return (device.lines & TIOCM_DTR) != 0 ? device.speed : B0;
}

int SetLines(int fd, Device& device, int lines) {
    const int before = device.lines;
    device.lines = lines & kLines;
    RecordChanges(device, before);
    if (((before ^ device.lines) & TIOCM_DTR) == 0) {
        return 0;
    }
    termios settings{};
    if (RealTcGetAttr()(fd, &settings) != 0) {
        return -1;
    }
    ::cfsetospeed(&settings, LineSpeed(device));
    return RealTcSetAttr()(fd, TCSANOW, &settings);
}

int ModemIoctl(int fd, Device& device, unsigned long request, void* argument) {
    switch (request) {
        case TIOCMGET:
            *static_cast<int*>(argument) = device.lines;
            return 0;
        case TIOCMBIS:
            return SetLines(fd, device, device.lines | *static_cast<const int*>(argument));
        case TIOCMBIC:
            return SetLines(fd, device, device.lines & ~*static_cast<const int*>(argument));
        case TIOCMSET:
            return SetLines(fd, device, *static_cast<const int*>(argument));
        case TIOCGSERIAL: {
            serial_struct info{};
            info.type = PORT_16550A;
            info.flags = device.serialFlags;
            *static_cast<serial_struct*>(argument) = info;
            return 0;
        }
        case TIOCSSERIAL: {
            const int flags = static_cast<const serial_struct*>(argument)->flags;
            if (((flags ^ device.serialFlags) & kLowLatency) != 0) {
                Record(device, (flags & kLowLatency) != 0 ? "low-latency on" : "low-latency off");
            }
            device.serialFlags = flags;
            return 0;
        }
        default:
            return RealIoctl()(fd, request, argument);
    }
}

}  // namespace

VORN_INTERPOSED int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    switch (request) {
        case TIOCMGET:
        case TIOCMBIS:
        case TIOCMBIC:
        case TIOCMSET:
        case TIOCGSERIAL:
        case TIOCSSERIAL: {
            struct stat info {};
            if (!IsPtsSlave(fd, info)) {
                break;
            }
            const std::scoped_lock hold(Lock());
            if (Device* device = DeviceOf(fd, info)) {
                return ModemIoctl(fd, *device, request, argument);
            }
            break;
        }
        default:
            break;
    }
    return RealIoctl()(fd, request, argument);
}

VORN_INTERPOSED int tcgetattr(int fd, termios* settings) {
    const int result = RealTcGetAttr()(fd, settings);
    struct stat info {};
    if (result == 0 && IsPtsSlave(fd, info)) {
        const std::scoped_lock hold(Lock());
        if (const Device* device = DeviceOf(fd, info)) {
            ::cfsetospeed(settings, device->speed);
        }
    }
    return result;
}

VORN_INTERPOSED int tcsetattr(int fd, int when, const termios* settings) {
    struct stat info {};
    if (settings == nullptr || !IsPtsSlave(fd, info)) {
        return RealTcSetAttr()(fd, when, settings);
    }
    const std::scoped_lock hold(Lock());
    Device* device = DeviceOf(fd, info);
    if (device == nullptr) {
        return RealTcSetAttr()(fd, when, settings);
    }
    const speed_t speed = ::cfgetospeed(settings);
    const int before = device->lines;
    if (speed == B0 && device->speed != B0) {
        Record(*device, "hang-up");
        device->lines = 0;
    } else if (speed != B0 && device->speed == B0) {
        device->lines = kLines;
    }
    device->speed = speed;
    RecordChanges(*device, before);
    termios onLine = *settings;
    ::cfsetospeed(&onLine, LineSpeed(*device));
    return RealTcSetAttr()(fd, when, &onLine);
}

VORN_INTERPOSED int close(int fd) {
    if (g_anyDevice) {
        const std::scoped_lock hold(Lock());
        for (auto it = Devices().begin(); it != Devices().end(); ++it) {
            Device& device = it->second;
            if (device.handles.erase(fd) == 0 || !device.handles.empty()) {
                continue;
            }
            termios settings{};
            if (RealTcGetAttr()(fd, &settings) == 0 && (settings.c_cflag & HUPCL) != 0) {
                const int before = device.lines;
                device.lines = 0;
                RecordChanges(device, before);
            }
            Devices().erase(it);
            g_anyDevice = !Devices().empty();
            break;
        }
    }
    return RealClose()(fd);
}
