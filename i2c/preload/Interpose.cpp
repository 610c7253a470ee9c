// The C library's calls that the preload library takes over: open and its forms for the bus's
// path, and ioctl, read, write, close, the dups and fcntl's dups for the descriptors it handed
// out. Everything else goes on to the next definition (the C library's) untouched, errno
// included.

// The fortified inline forms of open and read would stand in the way of the definitions here.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "i2c/BusVariables.h"
#include "i2c/preload/BusPath.h"
#include "i2c/preload/Descriptors.h"
#include "i2c/preload/EndSignals.h"

namespace vorn::i2c {
namespace {

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

#define VORN_NEXT(name, type)                  \
    static const auto next = Next<type>(name); \
    if (next == nullptr) {                     \
        errno = ENOSYS;                        \
        return -1;                             \
    }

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

// A new open of the bus: the shared board joined (searched for at the first), a descriptor.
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

int OpenBoard(const char* path) {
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
        errno = opening.error == ENODEV ? ENOENT : opening.error;
        return -1;
    }
    const int fd = NewBusDescriptor();
    if (fd < 0) {
        return -1;
    }
    Adopt(fd, SharedClient(std::move(client)));
    return fd;
}

int OpenBus(const char* path) {
    if (ClassifyPath(path) == BusName::Hidden) {
        errno = ENOENT;
        return -1;
    }
    return OpenBoard(path);
}

bool IsBusPath(const char* path) {
    return ClassifyPath(path) != BusName::None;
}

bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The bus's path relative to a directory is another path: only absolute names are the bus.
bool IsBusPathAt(int, const char* path) {
    return path != nullptr && path[0] == '/' && IsBusPath(path);
}

// A descriptor that now stands for the same open as from.
int Adopted(int fd, SharedClient client) {
    if (fd >= 0) {
        Adopt(fd, std::move(client));
    }
    return fd;
}

int Result(long result) {
    if (result < 0) {
        errno = static_cast<int>(-result);
        return -1;
    }
    return static_cast<int>(result);
}

// Runs one bus call with the ending signals held back (EndSignalHold).
template <typename Call>
auto Held(Call&& call) {
    EndSignalHold hold;
    std::string what;
    const auto result = std::forward<Call>(call)(&what);
    if (result < 0) {
        hold.SetOutcome(what);
    }
    return result;
}

ssize_t SizeResult(ssize_t result) {
    if (result < 0) {
        errno = static_cast<int>(-result);
        return -1;
    }
    return result;
}

// Lets go of an open after the call that ended it, keeping that call's errno: the last open of
// the bus gives the board back, which makes system calls of its own.
void LetGo(SharedClient& client) {
    const int saved = errno;
    client.reset();
    errno = saved;
}

// A dup onto target replaces what target was; when that was the bus, its open is let go.
template <typename Dup>
int DupOnto(int from, Dup&& dup) {
    SharedClient source = Find(from);
    const int fd = dup();
    if (fd < 0 || fd == from) {
        return fd;
    }
    SharedClient replaced = Forget(fd);
    const int result = source ? Adopted(fd, source) : fd;
    LetGo(replaced);
    return result;
}

int Fcntl(const char* name, int fd, int command, unsigned long arg) {
    VORN_NEXT(name, FcntlFn)
    if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) {
        if (SharedClient client = Find(fd)) {
            return Adopted(next(fd, command, arg), client);
        }
    }
    return next(fd, command, arg);
}

}  // namespace
}  // namespace vorn::i2c

using namespace vorn::i2c;

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int OpenWith(const char* name, const char* path, int flags, mode_t mode) {
    VORN_NEXT(name, OpenFn)
    if (IsBusPath(path)) {
        return OpenBus(path);
    }
    return next(path, flags, mode);
}

int OpenAtWith(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
    VORN_NEXT(name, OpenAtFn)
    if (IsBusPathAt(dirfd, path)) {
        return OpenBus(path);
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
    return IsBusPath(path) ? OpenBus(path) : next(path, flags);
}

VORN_EXPORT int __open64_2(const char* path, int flags) {
    VORN_NEXT("__open64_2", Open2Fn)
    return IsBusPath(path) ? OpenBus(path) : next(path, flags);
}

VORN_EXPORT int __openat_2(int dirfd, const char* path, int flags) {
    VORN_NEXT("__openat_2", OpenAt2Fn)
    return IsBusPathAt(dirfd, path) ? OpenBus(path) : next(dirfd, path, flags);
}

VORN_EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
    VORN_NEXT("__openat64_2", OpenAt2Fn)
    return IsBusPathAt(dirfd, path) ? OpenBus(path) : next(dirfd, path, flags);
}

VORN_EXPORT int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    VORN_NEXT("ioctl", IoctlFn)
    if (const SharedClient client = Find(fd)) {
        return Result(Held([&](std::string* what) { return client->Ioctl(request, arg, what); }));
    }
    return next(fd, request, arg);
}

VORN_EXPORT ssize_t read(int fd, void* buffer, size_t count) {
    VORN_NEXT("read", ReadFn)
    if (const SharedClient client = Find(fd)) {
        return SizeResult(
            Held([&](std::string* what) { return client->Read(buffer, count, what); }));
    }
    return next(fd, buffer, count);
}

VORN_EXPORT ssize_t write(int fd, const void* buffer, size_t count) {
    VORN_NEXT("write", WriteFn)
    if (const SharedClient client = Find(fd)) {
        return SizeResult(
            Held([&](std::string* what) { return client->Write(buffer, count, what); }));
    }
    return next(fd, buffer, count);
}

VORN_EXPORT int close(int fd) {
    VORN_NEXT("close", CloseFn)
    // The open is let go after the descriptor: the last one gives the board back.
    SharedClient client = Forget(fd);
    const int result = next(fd);
    LetGo(client);
    return result;
}

VORN_EXPORT int dup(int fd) {
    VORN_NEXT("dup", DupFn)
    if (SharedClient client = Find(fd)) {
        return Adopted(next(fd), client);
    }
    return next(fd);
}

VORN_EXPORT int dup2(int from, int target) {
    VORN_NEXT("dup2", Dup2Fn)
    return DupOnto(from, [&] { return next(from, target); });
}

VORN_EXPORT int dup3(int from, int target, int flags) {
    VORN_NEXT("dup3", Dup3Fn)
    return DupOnto(from, [&] { return next(from, target, flags); });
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
