// The C library's calls that the preload library takes over: open and its forms for the bus's
// path (and the adapter's name files in sysfs), and ioctl, read, write, close, close_range, the
// dups and fcntl for the descriptors it handed out. Everything else goes on to the next definition (the
// C library's) untouched, errno included. The other calls a program may make on the bus are in
// the Interpose*.cpp beside this one.

// The fortified inline forms of open and read would stand in the way of the definitions here.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "i2c/BusVariables.h"
#include "i2c/preload/BusFile.h"
#include "i2c/preload/BusPath.h"
#include "i2c/preload/EndSignals.h"
#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"
#include "i2c/preload/OwnDescriptors.h"

namespace vorn::i2c {
namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using Open2Fn = int (*)(const char*, int);
using OpenAt2Fn = int (*)(int, const char*, int);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using CloseFn = int (*)(int);
using DupFn = int (*)(int);
using Dup2Fn = int (*)(int, int);
using Dup3Fn = int (*)(int, int, int);
using FcntlFn = int (*)(int, int, ...);

// The one report of a failed search, on standard error, once per process.
void ReportFailedSearch(const char* path, const i2cdev::BoardOpening& opening) {
    static std::once_flag reported;
    std::call_once(reported, [&] {
        const std::string text = "vorn-i2c: " + std::string(path) + ": " + opening.reason + "\n";
        static const auto write = Next<WriteFn>("write");
        if (write != nullptr) {
            const int saved = errno;
            [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
            errno = saved;
        }
    });
}

// The status flags F_GETFL shows, as the kernel keeps them for an open: with the kernel's
// O_LARGEFILE, which it sets on every open of the 64-bit ABI (where the C library's is 0).
int StatusFlags(int flags) {
    constexpr int kKept = O_ACCMODE | O_APPEND | O_NONBLOCK | O_DSYNC | O_DIRECT | O_NOATIME;
    constexpr int kKernelLargeFile = sizeof(long) == 8 ? 0100000 : O_LARGEFILE;
    return (flags & kKept) | kKernelLargeFile;
}

// VORN_I2C_WAIT_MS as vorn-i2c sets it; anything else is no wait.
std::chrono::milliseconds WaitOf(const char* text) {
    long ms = 0;
    if (text != nullptr) {
        const char* end = text + std::strlen(text);
        const auto [at, error] = std::from_chars(text, end, ms);
        if (error != std::errc() || at != end || ms < 0) {
            ms = 0;
        }
    }
    return std::chrono::milliseconds(ms);
}

// A new open of the bus: the shared board joined (searched for at the first), a descriptor.
int OpenBoard(const char* path, int flags) {
    const char* port = std::getenv(kPortVariable);
    i2cdev::BoardOpening opening;
    std::unique_ptr<i2cdev::Client> client =
        i2cdev::Client::Open({port != nullptr ? port : "", &EndSignalHold::EndRequests,
                              WaitOf(std::getenv(kWaitVariable))},
                             opening);
    if (!client) {
        if (opening.searched && opening.error != EINTR) {
            ReportFailedSearch(path, opening);
        }
        // No board answering is a bus that is not there.
        return Failed(opening.error == ENODEV ? ENOENT : opening.error);
    }
    const int fd = NewBusDescriptor();
    if (fd < 0) {
        return -1;
    }
    Adopt(fd, std::make_shared<BusOpen>(std::move(client), StatusFlags(flags)));
    return fd;
}

// Where open(2) on the bus's path fails before any driver is asked, as for any device node.
int RefusedOpen(int flags) {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
        return EEXIST;
    }
    if ((flags & O_DIRECTORY) != 0) {
        return ENOTDIR;
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        return ENOTDIR;
    }
    return 0;
}

bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The bus's path relative to a directory is another path: only absolute names are the bus.
bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

bool TakenOver(const char* path) {
    const BusFileKind kind = ClassifyBusFile(path);
    return kind == BusFileKind::Node || kind == BusFileKind::Hidden ||
           kind == BusFileKind::SysfsName;
}

// The open of a path the library takes over: the node, its hidden name, a name file.
int OpenTakenOver(const char* path, int flags) {
    switch (ClassifyBusFile(path)) {
        case BusFileKind::Node:
            return OpenBusPath(path, flags);
        case BusFileKind::SysfsName:
            return OpenNameFile(flags);
        default:
            return Failed(ENOENT);
    }
}

// A descriptor that now stands for the same open as from.
int Adopted(int fd, SharedOpen open) {
    if (fd >= 0) {
        Adopt(fd, std::move(open));
    }
    return fd;
}

// A dup onto target replaces what target was; when that was the bus, its open is let go. The
// library's own descriptor at target (its port) moves out of the way first.
template <typename Dup>
int DupOnto(int from, int target, Dup&& dup) {
    SharedOpen source = Find(from);
    const bool moved = from != target && own::MoveAwayFrom(target);
    const int fd = dup();
    if (fd < 0 && moved) {
        own::Release(target);
    }
    if (fd < 0 || fd == from) {
        return fd;
    }
    SharedOpen replaced = Forget(fd);
    const int result = source ? Adopted(fd, source) : fd;
    LetGo(replaced);
    return result;
}

int Fcntl(const char* name, int fd, int command, unsigned long arg) {
    VORN_NEXT(name, FcntlFn)
    if (SharedOpen open = Find(fd)) {
        switch (command) {
            case F_DUPFD:
            case F_DUPFD_CLOEXEC:
                return Adopted(next(fd, command, arg), open);
            case F_GETFL:
                return open->statusFlags;
            case F_SETFL: {
                // Only these may change after the open, as for any file.
                constexpr int kChangeable = O_APPEND | O_NONBLOCK | O_DIRECT | O_NOATIME;
                const int flags = static_cast<int>(arg);
                open->statusFlags = (open->statusFlags & ~kChangeable) | (flags & kChangeable);
                return 0;
            }
            default:
                break;
        }
    }
    return next(fd, command, arg);
}

}  // namespace

int OpenBusPath(const char* path, int flags) {
    if (ClassifyPath(path) == BusName::Hidden) {
        return Failed(ENOENT);
    }
    if (const int refused = RefusedOpen(flags); refused != 0) {
        return Failed(refused);
    }
    return OpenBoard(path, flags);
}

}  // namespace vorn::i2c

using namespace vorn::i2c;

namespace {

int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
    VORN_NEXT(name, OpenFn)
    if (TakenOver(path)) {
        return OpenTakenOver(path, flags);
    }
    return next(path, flags, mode);
}

int OpenAtWith(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    VORN_NEXT(name, OpenAtFn)
    if (IsAbsolute(path) && TakenOver(path)) {
        return OpenTakenOver(path, flags);
    }
    return next(dirfd, path, flags, mode);
}

mode_t ModeOf(int flags, va_list arguments) {
    return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

}  // namespace

VORN_EXPORT int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenWith("open", path, flags, mode);
}

VORN_EXPORT int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenWith("open64", path, flags, mode);
}

VORN_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAtWith("openat", dirfd, path, flags, mode);
}

VORN_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    return OpenAtWith("openat64", dirfd, path, flags, mode);
}

// The fortified forms (_FORTIFY_SOURCE) take no mode.
VORN_EXPORT int __open_2(const char* path, int flags) {
    VORN_NEXT("__open_2", Open2Fn)
    return TakenOver(path) ? OpenTakenOver(path, flags) : next(path, flags);
}

VORN_EXPORT int __open64_2(const char* path, int flags) {
    VORN_NEXT("__open64_2", Open2Fn)
    return TakenOver(path) ? OpenTakenOver(path, flags) : next(path, flags);
}

VORN_EXPORT int __openat_2(int dirfd, const char* path, int flags) {
    VORN_NEXT("__openat_2", OpenAt2Fn)
    return IsAbsolute(path) && TakenOver(path) ? OpenTakenOver(path, flags)
                                               : next(dirfd, path, flags);
}

VORN_EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
    VORN_NEXT("__openat64_2", OpenAt2Fn)
    return IsAbsolute(path) && TakenOver(path) ? OpenTakenOver(path, flags)
                                               : next(dirfd, path, flags);
}

VORN_EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    VORN_NEXT("ioctl", IoctlFn)
    if (const SharedOpen open = Find(fd)) {
        return Result(
            HeldCall([&](std::string* what) { return open->client->Ioctl(request, arg, what); }));
    }
    return next(fd, request, arg);
}

ssize_t vorn::i2c::ProgramRead(int fd, void* buffer, size_t count) {
    VORN_NEXT("read", ReadFn)
    if (const SharedOpen open = Find(fd)) {
        return SizeResult(
            HeldCall([&](std::string* what) { return open->client->Read(buffer, count, what); }));
    }
    return next(fd, buffer, count);
}

ssize_t vorn::i2c::ProgramWrite(int fd, const void* buffer, size_t count) {
    VORN_NEXT("write", WriteFn)
    if (const SharedOpen open = Find(fd)) {
        return SizeResult(HeldCall(
            [&](std::string* what) { return open->client->Write(buffer, count, what); }));
    }
    return next(fd, buffer, count);
}

VORN_EXPORT ssize_t read(int fd, void* buffer, size_t count) {
    return ProgramRead(fd, buffer, count);
}

// The fortified form (_FORTIFY_SOURCE) a program calls where it knows its buffer's size.
VORN_EXPORT ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
    if (count > size) {
        static const auto fail = Next<void (*)()>("__chk_fail");
        if (fail != nullptr) {
            fail();
        }
        std::abort();
    }
    return ProgramRead(fd, buffer, count);
}

VORN_EXPORT ssize_t write(int fd, const void* buffer, size_t count) {
    return ProgramWrite(fd, buffer, count);
}

int vorn::i2c::ProgramClose(int fd) {
    VORN_NEXT("close", CloseFn)
    if (own::IsOwn(fd)) {
        // Not the program's: without the library it would not be open either.
        return Failed(EBADF);
    }
    // The open is let go after the descriptor: the last one gives the board back.
    SharedOpen open = Forget(fd);
    const int result = next(fd);
    LetGo(open);
    return result;
}

VORN_EXPORT int close(int fd) {
    return ProgramClose(fd);
}

// close_range and closefrom close the program's descriptors in the range, the bus's among them,
// and leave the library's own open, as without the library they would not be there.
int CloseRange(unsigned first, unsigned last, int flags) {
    VORN_NEXT("close_range", int (*)(unsigned, unsigned, int))
    if (first > last || (static_cast<unsigned>(flags) & CLOSE_RANGE_CLOEXEC) != 0) {
        return next(first, last, flags);  // a refusal, or close-on-exec, which the library's are
    }
    const std::vector<int> kept = own::ActualsIn(first, last);
    std::vector<SharedOpen> closed = ForgetRange(first, last);
    int result = 0;
    unsigned from = first;
    for (const int fd : kept) {
        const auto own = static_cast<unsigned>(fd);
        if (own > from && next(from, own - 1, flags) != 0) {
            result = -1;
        }
        from = own + 1;
    }
    if (from <= last && from != 0 && next(from, last, flags) != 0) {
        result = -1;
    }
    for (SharedOpen& open : closed) {
        LetGo(open);
    }
    return result;
}

VORN_EXPORT int close_range(unsigned first, unsigned last, int flags) {
    return CloseRange(first, last, flags);
}

VORN_EXPORT void closefrom(int lowest) {
    const int saved = errno;
    CloseRange(static_cast<unsigned>(std::max(lowest, 0)), ~0U, 0);
    errno = saved;
}

VORN_EXPORT int dup(int fd) {
    VORN_NEXT("dup", DupFn)
    if (SharedOpen open = Find(fd)) {
        return Adopted(next(fd), open);
    }
    return next(fd);
}

VORN_EXPORT int dup2(int from, int target) {
    VORN_NEXT("dup2", Dup2Fn)
    return DupOnto(from, target, [&] { return next(from, target); });
}

VORN_EXPORT int dup3(int from, int target, int flags) {
    VORN_NEXT("dup3", Dup3Fn)
    return DupOnto(from, target, [&] { return next(from, target, flags); });
}

VORN_EXPORT int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    return Fcntl("fcntl", fd, command, arg);
}

VORN_EXPORT int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    return Fcntl("fcntl64", fd, command, arg);
}
