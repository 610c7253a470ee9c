// What the interposers share: the export mark, the kernel's way of giving a result, and the open
// of the bus itself.
#pragma once

#include <sys/types.h>

#include <cerrno>

#include "i2c/preload/Descriptors.h"

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

namespace vorn::i2c {

// A result of the core (a count, or -errno) as a C library call gives it: -1 with errno.
inline int Result(long result) {
    if (result < 0) {
        errno = static_cast<int>(-result);
        return -1;
    }
    return static_cast<int>(result);
}

inline ssize_t SizeResult(ssize_t result) {
    if (result < 0) {
        errno = static_cast<int>(-result);
        return -1;
    }
    return result;
}

inline int Failed(int error) {
    errno = error;
    return -1;
}

// Lets go of an open after the call that ended it, keeping that call's errno: the last open of
// the bus gives the board back, which makes system calls of its own.
inline void LetGo(SharedOpen& open) {
    const int saved = errno;
    open.reset();
    errno = saved;
}

// A new open of the bus's path with open(2)'s flags: a descriptor standing for it, or -1 with
// errno as the kernel gives it (ENOENT for the hidden name and for no board; EBUSY for a board
// another program holds, with its holder said once on standard error).
int OpenBusPath(const char* path, int flags);

// read(2), write(2) and close(2) of a program's descriptor as the interposers carry them out,
// for the library's own streams on the bus (the library's own plain calls would reach the
// C library instead).
ssize_t ProgramRead(int fd, void* buffer, size_t count);
ssize_t ProgramWrite(int fd, const void* buffer, size_t count);
int ProgramClose(int fd);

}  // namespace vorn::i2c
