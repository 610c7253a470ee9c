// The library's own calls on descriptors and paths. The link renames every call the library's
// code (the serial layer, the search, the table) makes to one of these functions into a call of
// its __wrap_ form (-Wl,--wrap, CMakeLists.txt), so that the library's own I/O goes to the C
// library directly, never through its own interposers or a program's, on the descriptor now
// behind the library's number (OwnDescriptors.h); descriptors it makes are moved high. A call
// the library also interposes is looked up in the C library itself (its __real_ form would be
// the interposer); the others are the __real_ forms the link gives.
#undef _FORTIFY_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <vector>

#include "i2c/preload/Next.h"
#include "i2c/preload/OwnDescriptors.h"

using vorn::i2c::Libc;
namespace own = vorn::i2c::own;

namespace {

bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

mode_t ModeOf(int flags, va_list arguments) {
    return TakesMode(flags) ? static_cast<mode_t>(va_arg(arguments, unsigned int)) : 0;
}

int DirFd(int dirfd) {
    return dirfd == AT_FDCWD ? dirfd : own::Actual(dirfd);
}

}  // namespace

#define VORN_LIBC(name, type) static const auto real = Libc<type>(name)

extern "C" {

int __real_tcgetattr(int, termios*);
int __real_tcsetattr(int, int, const termios*);
int __real_tcflush(int, int);
pid_t __real_tcgetsid(int);
int __real_flock(int, int);
int __real_isatty(int);
int __real_fchmod(int, mode_t);
int __real_ppoll(pollfd*, nfds_t, const timespec*, const sigset_t*);
int __real_mkostemp(char*, int);

int __wrap_open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VORN_LIBC("open", int (*)(const char*, int, ...));
    return own::Adopt(real(path, flags, mode));
}

int __wrap_openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeOf(flags, arguments);
    va_end(arguments);
    VORN_LIBC("openat", int (*)(int, const char*, int, ...));
    return own::Adopt(real(DirFd(dirfd), path, flags, mode));
}

int __wrap_close(int fd) {
    VORN_LIBC("close", int (*)(int));
    const int actual = own::Actual(fd);
    own::Forget(fd);
    return real(actual);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    VORN_LIBC("read", ssize_t (*)(int, void*, size_t));
    return real(own::Actual(fd), buffer, count);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    VORN_LIBC("write", ssize_t (*)(int, const void*, size_t));
    return real(own::Actual(fd), buffer, count);
}

int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    VORN_LIBC("ioctl", int (*)(int, unsigned long, ...));
    return real(own::Actual(fd), request, arg);
}

int __wrap_fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const unsigned long arg = va_arg(arguments, unsigned long);
    va_end(arguments);
    VORN_LIBC("fcntl", int (*)(int, int, ...));
    const int result = real(own::Actual(fd), command, arg);
    return command == F_DUPFD || command == F_DUPFD_CLOEXEC ? own::Adopt(result) : result;
}

int __wrap_fstat(int fd, struct stat* status) {
    VORN_LIBC("fstat", int (*)(int, struct stat*));
    return real(own::Actual(fd), status);
}

int __wrap_fstatat(int dirfd, const char* path, struct stat* status, int flags) {
    VORN_LIBC("fstatat", int (*)(int, const char*, struct stat*, int));
    return real(DirFd(dirfd), path, status, flags);
}

int __wrap_lstat(const char* path, struct stat* status) {
    VORN_LIBC("lstat", int (*)(const char*, struct stat*));
    return real(path, status);
}

int __wrap_stat(const char* path, struct stat* status) {
    VORN_LIBC("stat", int (*)(const char*, struct stat*));
    return real(path, status);
}

DIR* __wrap_opendir(const char* path) {
    VORN_LIBC("opendir", DIR* (*)(const char*));
    return real(path);
}

DIR* __wrap_fdopendir(int fd) {
    VORN_LIBC("fdopendir", DIR* (*)(int));
    return real(own::Actual(fd));
}

dirent* __wrap_readdir(DIR* directory) {
    VORN_LIBC("readdir", dirent* (*)(DIR*));
    return real(directory);
}

int __wrap_closedir(DIR* directory) {
    VORN_LIBC("closedir", int (*)(DIR*));
    return real(directory);
}

int __wrap_mkostemp(char* pattern, int flags) {
    return own::Adopt(__real_mkostemp(pattern, flags));
}

int __wrap_tcgetattr(int fd, termios* settings) {
    return __real_tcgetattr(own::Actual(fd), settings);
}

int __wrap_tcsetattr(int fd, int when, const termios* settings) {
    return __real_tcsetattr(own::Actual(fd), when, settings);
}

int __wrap_tcflush(int fd, int queue) {
    return __real_tcflush(own::Actual(fd), queue);
}

pid_t __wrap_tcgetsid(int fd) {
    return __real_tcgetsid(own::Actual(fd));
}

int __wrap_flock(int fd, int operation) {
    return __real_flock(own::Actual(fd), operation);
}

int __wrap_isatty(int fd) {
    return __real_isatty(own::Actual(fd));
}

int __wrap_fchmod(int fd, mode_t mode) {
    return __real_fchmod(own::Actual(fd), mode);
}

int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask) {
    std::vector<pollfd> actual(fds, fds + count);
    for (pollfd& entry : actual) {
        entry.fd = own::Actual(entry.fd);
    }
    const int result = __real_ppoll(actual.data(), count, timeout, mask);
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = actual[i].revents;
    }
    return result;
}

}  // extern "C"
