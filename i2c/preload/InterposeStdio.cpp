// stdio on the bus: fopen of the node, and fdopen of a bus descriptor, give a stream whose
// reads and writes are the bus's (the C library's own streams would read and write the
// descriptor with calls no preload library sees); fileno() gives the descriptor, for ioctl.
// fopen of the adapter's name file gives a plain stream on it.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <stdio.h>

#include <cstring>
#include <string>

#include "i2c/preload/BusFile.h"
#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"

using namespace vorn::i2c;

namespace {

struct Mode {
    int flags = 0;
    std::string cookieMode;  // what fopencookie takes: r, w, a, with +
};

// fopen's mode as open(2) flags; false for one fopen refuses (EINVAL).
bool ParseMode(const char* mode, Mode& parsed) {
    if (mode == nullptr) {
        return false;
    }
    int access = 0;
    switch (mode[0]) {
        case 'r':
            access = O_RDONLY;
            break;
        case 'w':
            access = O_WRONLY;
            parsed.flags = O_CREAT | O_TRUNC;
            break;
        case 'a':
            access = O_WRONLY;
            parsed.flags = O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    parsed.cookieMode = std::string(1, mode[0]);
    for (const char* c = mode + 1; *c != '\0' && *c != ','; ++c) {
        switch (*c) {
            case '+':
                access = O_RDWR;
                if (parsed.cookieMode.size() == 1) {
                    parsed.cookieMode += '+';
                }
                break;
            case 'x':
                parsed.flags |= O_EXCL;
                break;
            case 'e':
                parsed.flags |= O_CLOEXEC;
                break;
            default:
                break;
        }
    }
    parsed.flags |= access;
    return true;
}

ssize_t CookieRead(void* cookie, char* buffer, size_t count) {
    return ProgramRead(*static_cast<int*>(cookie), buffer, count);
}

ssize_t CookieWrite(void* cookie, const char* buffer, size_t count) {
    const ssize_t written = ProgramWrite(*static_cast<int*>(cookie), buffer, count);
    return written < 0 ? 0 : written;  // 0: the stream's error, errno kept
}

int CookieSeek(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}

int CookieClose(void* cookie) {
    const int fd = *static_cast<int*>(cookie);
    delete static_cast<int*>(cookie);
    return ProgramClose(fd);
}

// A stream on the bus descriptor fd, which it owns from now on; null with errno, fd closed where
// the stream was to own it from the start (fopen's).
FILE* BusStream(int fd, const std::string& mode, bool closeOnFailure) {
    auto* cookie = new int(fd);
    FILE* stream = ::fopencookie(cookie, mode.c_str(),
                                 {CookieRead, CookieWrite, CookieSeek, CookieClose});
    if (stream == nullptr) {
        const int error = errno;
        delete cookie;
        if (closeOnFailure) {
            ProgramClose(fd);
        }
        errno = error;
        return nullptr;
    }
#ifdef __GLIBC__
    stream->_fileno = fd;  // fileno() names the descriptor; the stream's I/O is the cookie's
#endif
    return stream;
}

FILE* OpenStream(const char* path, const char* mode, FILE* (*next)(const char*, const char*)) {
    const BusFileKind kind = path != nullptr && path[0] == '/' ? ClassifyBusFile(path)
                                                               : BusFileKind::None;
    if (kind != BusFileKind::Node && kind != BusFileKind::Hidden &&
        kind != BusFileKind::SysfsName) {
        return next(path, mode);
    }
    Mode parsed;
    if (!ParseMode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    if (kind == BusFileKind::SysfsName) {
        const int fd = OpenNameFile(parsed.flags);
        static const auto fdopen = Next<FILE* (*)(int, const char*)>("fdopen");
        return fd < 0 ? nullptr : fdopen(fd, mode);
    }
    const int fd = OpenBusPath(path, parsed.flags);
    return fd < 0 ? nullptr : BusStream(fd, parsed.cookieMode, true);
}

}  // namespace

VORN_EXPORT FILE* fopen(const char* path, const char* mode) {
    static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
    return OpenStream(path, mode, next);
}

VORN_EXPORT FILE* fopen64(const char* path, const char* mode) {
    static const auto next = Next<FILE* (*)(const char*, const char*)>("fopen64");
    return OpenStream(path, mode, next);
}

VORN_EXPORT FILE* fdopen(int fd, const char* mode) {
    static const auto next = Next<FILE* (*)(int, const char*)>("fdopen");
    if (Find(fd)) {
        Mode parsed;
        if (!ParseMode(mode, parsed)) {
            errno = EINVAL;
            return nullptr;
        }
        return BusStream(fd, parsed.cookieMode, false);
    }
    return next(fd, mode);
}
