// The bus's node and sysfs files as stat and access see them, in every form a program may call:
// stat, lstat, fstat, fstatat, statx, their 64-bit names, the __xstat family that binaries built
// before glibc 2.33 call, access, faccessat, euidaccess, and the extended attributes (none).
// Absolute paths only, as for open.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "i2c/preload/BusFile.h"
#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"
#include "i2cdev/CallerMemory.h"

using namespace vorn::i2c;

namespace {

// What the library says of a path: nothing (the file system answers), a status, or an error.
struct Answer {
    bool ours = false;
    int error = 0;
    struct stat status {};
};

Answer AboutPath(const char* path) {
    if (path == nullptr || path[0] != '/') {
        return {};
    }
    switch (const BusFileKind kind = ClassifyBusFile(path)) {
        case BusFileKind::None:
            return {};
        case BusFileKind::Hidden:
            return {true, ENOENT, {}};
        case BusFileKind::Node:
            return {true, 0, NodeStatus()};
        case BusFileKind::SysfsName:
        case BusFileKind::SysfsDirectory:
            return {true, 0, SysfsStatus(kind)};
    }
    return {};
}

Answer AboutDescriptor(int fd) {
    if (Find(fd)) {
        return {true, 0, NodeStatus()};
    }
    return {};
}

// fstatat's and statx's forms: a path at a directory, or the descriptor itself (AT_EMPTY_PATH);
// a name the bus added to the directory's listing is the bus's.
Answer AboutAt(int dirfd, const char* path, int flags) {
    if (path != nullptr && path[0] == '\0' && (flags & AT_EMPTY_PATH) != 0) {
        return AboutDescriptor(dirfd);
    }
    if (path != nullptr && path[0] != '/' && dirfd != AT_FDCWD) {
        if (const std::optional<std::string> listed = ListedPathAt(dirfd, path)) {
            return AboutPath(listed->c_str());
        }
        return {};
    }
    return AboutPath(path);
}

template <typename Status>
int Give(const Answer& answer, Status* buffer) {
    if (answer.error != 0) {
        return Failed(answer.error);
    }
    static_assert(sizeof(Status) == sizeof(struct stat));
    return vorn::i2cdev::CopyToCaller(buffer, &answer.status, sizeof answer.status) == 0
               ? 0
               : Failed(EFAULT);
}

struct statx ExtendedOf(const struct stat& status) {
    struct statx extended = NodeStatx();
    extended.stx_mode = static_cast<__u16>(status.st_mode);
    extended.stx_ino = status.st_ino;
    extended.stx_nlink = static_cast<__u32>(status.st_nlink);
    extended.stx_size = static_cast<__u64>(status.st_size);
    if (!S_ISCHR(status.st_mode)) {
        extended.stx_rdev_major = 0;
        extended.stx_rdev_minor = 0;
    }
    return extended;
}

int Access(const Answer& answer, int mode) {
    if (answer.error != 0) {
        return Failed(answer.error);
    }
    const bool writable = (answer.status.st_mode & S_IWUSR) != 0;
    if ((mode & X_OK) != 0 && !S_ISDIR(answer.status.st_mode)) {
        return Failed(EACCES);
    }
    if ((mode & W_OK) != 0 && !writable) {
        return Failed(EACCES);
    }
    return 0;
}

}  // namespace

#define VORN_PATH_STAT(name, type)                                 \
    VORN_EXPORT int name(const char* path, type* status) {         \
        VORN_NEXT(#name, int (*)(const char*, type*))              \
        if (const Answer answer = AboutPath(path); answer.ours) { \
            return Give(answer, status);                           \
        }                                                          \
        return next(path, status);                                 \
    }

VORN_PATH_STAT(stat, struct stat)
VORN_PATH_STAT(stat64, struct stat64)
VORN_PATH_STAT(lstat, struct stat)
VORN_PATH_STAT(lstat64, struct stat64)

#define VORN_FD_STAT(name, type)                                         \
    VORN_EXPORT int name(int fd, type* status) {                         \
        VORN_NEXT(#name, int (*)(int, type*))                            \
        if (const Answer answer = AboutDescriptor(fd); answer.ours) {   \
            return Give(answer, status);                                 \
        }                                                                \
        return next(fd, status);                                         \
    }

VORN_FD_STAT(fstat, struct stat)
VORN_FD_STAT(fstat64, struct stat64)

#define VORN_AT_STAT(name, type)                                                  \
    VORN_EXPORT int name(int dirfd, const char* path, type* status, int flags) {  \
        VORN_NEXT(#name, int (*)(int, const char*, type*, int))                   \
        if (const Answer answer = AboutAt(dirfd, path, flags); answer.ours) {    \
            return Give(answer, status);                                          \
        }                                                                         \
        return next(dirfd, path, status, flags);                                  \
    }

VORN_AT_STAT(fstatat, struct stat)
VORN_AT_STAT(fstatat64, struct stat64)

VORN_EXPORT int statx(int dirfd, const char* path, int flags, unsigned mask,
                      struct statx* status) {
    VORN_NEXT("statx", int (*)(int, const char*, int, unsigned, struct statx*))
    if (const Answer answer = AboutAt(dirfd, path, flags); answer.ours) {
        if (answer.error != 0) {
            return Failed(answer.error);
        }
        const struct statx extended = ExtendedOf(answer.status);
        return vorn::i2cdev::WriteToCaller(status, extended) == 0 ? 0 : Failed(EFAULT);
    }
    return next(dirfd, path, flags, mask, status);
}

// The versioned forms older binaries call; on the 64-bit ABI every version the C library takes
// has the layout of struct stat.
#define VORN_XSTAT_PATH(name)                                                           \
    VORN_EXPORT int name(int version, const char* path, struct stat* status) {          \
        static const auto next =                                                        \
            reinterpret_cast<int (*)(int, const char*, struct stat*)>(NextCompat(#name)); \
        if (const Answer answer = AboutPath(path); answer.ours) {                      \
            return Give(answer, status);                                                \
        }                                                                               \
        return next != nullptr ? next(version, path, status) : Failed(ENOSYS);          \
    }

VORN_XSTAT_PATH(__xstat)
VORN_XSTAT_PATH(__xstat64)
VORN_XSTAT_PATH(__lxstat)
VORN_XSTAT_PATH(__lxstat64)

#define VORN_XSTAT_FD(name)                                                              \
    VORN_EXPORT int name(int version, int fd, struct stat* status) {                     \
        static const auto next =                                                         \
            reinterpret_cast<int (*)(int, int, struct stat*)>(NextCompat(#name));        \
        if (const Answer answer = AboutDescriptor(fd); answer.ours) {                   \
            return Give(answer, status);                                                 \
        }                                                                                \
        return next != nullptr ? next(version, fd, status) : Failed(ENOSYS);            \
    }

VORN_XSTAT_FD(__fxstat)
VORN_XSTAT_FD(__fxstat64)

#define VORN_XSTAT_AT(name)                                                                 \
    VORN_EXPORT int name(int version, int dirfd, const char* path, struct stat* status,     \
                         int flags) {                                                       \
        static const auto next = reinterpret_cast<int (*)(int, int, const char*, struct stat*, \
                                                          int)>(NextCompat(#name));         \
        if (const Answer answer = AboutAt(dirfd, path, flags); answer.ours) {              \
            return Give(answer, status);                                                    \
        }                                                                                   \
        return next != nullptr ? next(version, dirfd, path, status, flags) : Failed(ENOSYS); \
    }

VORN_XSTAT_AT(__fxstatat)
VORN_XSTAT_AT(__fxstatat64)

#define VORN_ACCESS(name)                                              \
    VORN_EXPORT int name(const char* path, int mode) {                 \
        VORN_NEXT(#name, int (*)(const char*, int))                    \
        if (const Answer answer = AboutPath(path); answer.ours) {     \
            return Access(answer, mode);                               \
        }                                                              \
        return next(path, mode);                                       \
    }

VORN_ACCESS(access)
VORN_ACCESS(euidaccess)
VORN_ACCESS(eaccess)

VORN_EXPORT int faccessat(int dirfd, const char* path, int mode, int flags) {
    VORN_NEXT("faccessat", int (*)(int, const char*, int, int))
    if (const Answer answer = AboutAt(dirfd, path, flags); answer.ours) {
        return Access(answer, mode);
    }
    return next(dirfd, path, mode, flags);
}

// Extended attributes, which ls -l asks for (ACLs, security labels): the node has none.
#define VORN_PATH_XATTR(name)                                                             \
    VORN_EXPORT ssize_t name(const char* path, const char* attribute, void* value,        \
                             size_t size) {                                               \
        VORN_NEXT(#name, ssize_t (*)(const char*, const char*, void*, size_t))            \
        if (const Answer answer = AboutPath(path); answer.ours) {                        \
            return Failed(answer.error != 0 ? answer.error : ENODATA);                   \
        }                                                                                 \
        return next(path, attribute, value, size);                                        \
    }

VORN_PATH_XATTR(getxattr)
VORN_PATH_XATTR(lgetxattr)

VORN_EXPORT ssize_t fgetxattr(int fd, const char* attribute, void* value, size_t size) {
    VORN_NEXT("fgetxattr", ssize_t (*)(int, const char*, void*, size_t))
    if (Find(fd)) {
        return Failed(ENODATA);
    }
    return next(fd, attribute, value, size);
}

#define VORN_PATH_LISTXATTR(name)                                                  \
    VORN_EXPORT ssize_t name(const char* path, char* list, size_t size) {          \
        VORN_NEXT(#name, ssize_t (*)(const char*, char*, size_t))                  \
        if (const Answer answer = AboutPath(path); answer.ours) {                 \
            return answer.error != 0 ? Failed(answer.error) : 0;                   \
        }                                                                          \
        return next(path, list, size);                                             \
    }

VORN_PATH_LISTXATTR(listxattr)
VORN_PATH_LISTXATTR(llistxattr)

VORN_EXPORT ssize_t flistxattr(int fd, char* list, size_t size) {
    VORN_NEXT("flistxattr", ssize_t (*)(int, char*, size_t))
    if (Find(fd)) {
        return 0;
    }
    return next(fd, list, size);
}
