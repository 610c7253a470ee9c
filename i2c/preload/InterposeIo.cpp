// The other ways to read and write a descriptor, on the bus's as i2c-dev has them: i2c-dev has
// read and write alone, so the vectored calls are one read or write per segment until one comes
// short, the positioned ones ignore the position (the kernel lets a character device take them),
// and lseek fails with ESPIPE (i2c-dev's no_llseek).
#undef _FORTIFY_SOURCE
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "i2c/preload/EndSignals.h"
#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"
#include "i2cdev/CallerMemory.h"

using namespace vorn::i2c;

namespace {

constexpr int kIovMax = 1024;  // UIO_MAXIOV

enum class Direction { Read, Write };

// The caller's segments, read without trusting the array; an error, as the kernel checks them.
int Segments(const iovec* iov, int count, std::vector<iovec>& segments) {
    if (count < 0 || count > kIovMax) {
        return EINVAL;
    }
    segments.resize(static_cast<std::size_t>(count));
    if (vorn::i2cdev::CopyFromCaller(segments.data(), iov, segments.size() * sizeof(iovec)) != 0) {
        return EFAULT;
    }
    std::size_t total = 0;
    for (const iovec& segment : segments) {
        if (segment.iov_len > static_cast<std::size_t>(SSIZE_MAX) - total) {
            return EINVAL;
        }
        total += segment.iov_len;
    }
    return 0;
}

// One read or write per segment, as the kernel loops over a driver without vectored I/O: the
// bytes moved, the first failure where none were.
ssize_t Vectored(BusOpen& open, const iovec* iov, int count, Direction direction) {
    std::vector<iovec> segments;
    if (const int error = Segments(iov, count, segments); error != 0) {
        return Failed(error);
    }
    ssize_t moved = 0;
    for (const iovec& segment : segments) {
        if (segment.iov_len == 0) {
            continue;
        }
        const ssize_t result = HeldCall([&](std::string* what) {
            return direction == Direction::Read
                       ? open.client->Read(segment.iov_base, segment.iov_len, what)
                       : open.client->Write(segment.iov_base, segment.iov_len, what);
        });
        if (result < 0) {
            return moved > 0 ? moved : SizeResult(result);
        }
        moved += result;
        if (static_cast<std::size_t>(result) != segment.iov_len) {
            break;
        }
    }
    return moved;
}

// preadv2/pwritev2's flags: a driver without vectored I/O takes none but RWF_HIPRI.
bool FlagsRefused(int flags) {
    return (flags & ~RWF_HIPRI) != 0;
}

}  // namespace

VORN_EXPORT ssize_t readv(int fd, const iovec* iov, int count) {
    VORN_NEXT("readv", ssize_t (*)(int, const iovec*, int))
    if (const SharedOpen open = Find(fd)) {
        return Vectored(*open, iov, count, Direction::Read);
    }
    return next(fd, iov, count);
}

VORN_EXPORT ssize_t writev(int fd, const iovec* iov, int count) {
    VORN_NEXT("writev", ssize_t (*)(int, const iovec*, int))
    if (const SharedOpen open = Find(fd)) {
        return Vectored(*open, iov, count, Direction::Write);
    }
    return next(fd, iov, count);
}

#define VORN_POSITIONED_VECTOR(name, direction)                                      \
    VORN_EXPORT ssize_t name(int fd, const iovec* iov, int count, off_t offset) {    \
        VORN_NEXT(#name, ssize_t (*)(int, const iovec*, int, off_t))                 \
        if (const SharedOpen open = Find(fd)) {                                      \
            return offset < 0 ? Failed(EINVAL) : Vectored(*open, iov, count, direction); \
        }                                                                            \
        return next(fd, iov, count, offset);                                         \
    }

VORN_POSITIONED_VECTOR(preadv, Direction::Read)
VORN_POSITIONED_VECTOR(preadv64, Direction::Read)
VORN_POSITIONED_VECTOR(pwritev, Direction::Write)
VORN_POSITIONED_VECTOR(pwritev64, Direction::Write)

#define VORN_POSITIONED_VECTOR2(name, direction)                                           \
    VORN_EXPORT ssize_t name(int fd, const iovec* iov, int count, off_t offset, int flags) { \
        VORN_NEXT(#name, ssize_t (*)(int, const iovec*, int, off_t, int))                  \
        if (const SharedOpen open = Find(fd)) {                                            \
            if (offset < -1) {                                                             \
                return Failed(EINVAL);                                                     \
            }                                                                              \
            if (FlagsRefused(flags)) {                                                     \
                return Failed(EOPNOTSUPP);                                                 \
            }                                                                              \
            return Vectored(*open, iov, count, direction);                                 \
        }                                                                                  \
        return next(fd, iov, count, offset, flags);                                        \
    }

VORN_POSITIONED_VECTOR2(preadv2, Direction::Read)
VORN_POSITIONED_VECTOR2(preadv64v2, Direction::Read)
VORN_POSITIONED_VECTOR2(pwritev2, Direction::Write)
VORN_POSITIONED_VECTOR2(pwritev64v2, Direction::Write)

#define VORN_PREAD(name)                                                               \
    VORN_EXPORT ssize_t name(int fd, void* buffer, size_t count, off_t offset) {       \
        VORN_NEXT(#name, ssize_t (*)(int, void*, size_t, off_t))                       \
        if (const SharedOpen open = Find(fd)) {                                        \
            return offset < 0 ? Failed(EINVAL) : SizeResult(HeldCall([&](std::string* what) { \
                return open->client->Read(buffer, count, what);                                \
            }));                                                                               \
        }                                                                              \
        return next(fd, buffer, count, offset);                                        \
    }

#define VORN_PWRITE(name)                                                                  \
    VORN_EXPORT ssize_t name(int fd, const void* buffer, size_t count, off_t offset) {     \
        VORN_NEXT(#name, ssize_t (*)(int, const void*, size_t, off_t))                     \
        if (const SharedOpen open = Find(fd)) {                                            \
            return offset < 0 ? Failed(EINVAL) : SizeResult(HeldCall([&](std::string* what) { \
                return open->client->Write(buffer, count, what);                               \
            }));                                                                               \
        }                                                                                  \
        return next(fd, buffer, count, offset);                                            \
    }

VORN_PREAD(pread)
VORN_PREAD(pread64)
VORN_PWRITE(pwrite)
VORN_PWRITE(pwrite64)

#define VORN_LSEEK(name)                                             \
    VORN_EXPORT off_t name(int fd, off_t offset, int whence) {       \
        VORN_NEXT(#name, off_t (*)(int, off_t, int))                 \
        if (Find(fd)) {                                              \
            return Failed(ESPIPE);                                   \
        }                                                            \
        return next(fd, offset, whence);                             \
    }

VORN_LSEEK(lseek)
VORN_LSEEK(lseek64)
