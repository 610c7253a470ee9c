// The definitions behind the preload library's: the next one for calls a program made, the C
// library's own for the library's own calls.
#pragma once

#include <dlfcn.h>

#include <cerrno>

namespace vorn::i2c {

// The next definition after this library's (the C library's, or a later preload's).
template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// A compatibility symbol (the __xstat family) that a plain lookup does not return: the C
// library's first version of it on this architecture.
void* NextCompat(const char* name);

// The C library's own definition, whatever stands before it: for the library's own I/O, which
// must never reach its own interposers or a program's.
void* LibcSymbol(const char* name);

template <typename Function>
Function Libc(const char* name) {
    return reinterpret_cast<Function>(LibcSymbol(name));
}

}  // namespace vorn::i2c

// In an interposer: `next`, the definition it stands in front of; ENOSYS where there is none.
#define VORN_NEXT(name, type)                                      \
    static const auto next = ::vorn::i2c::Next<type>(name);        \
    if (next == nullptr) {                                         \
        errno = ENOSYS;                                            \
        return -1;                                                 \
    }
