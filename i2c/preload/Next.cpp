// Symbol lookups behind the interposers.
#include "i2c/preload/Next.h"

#include <gnu/lib-names.h>

namespace vorn::i2c {
namespace {

#if defined(__x86_64__)
constexpr const char* kFirstGlibc = "GLIBC_2.2.5";
#elif defined(__aarch64__)
constexpr const char* kFirstGlibc = "GLIBC_2.17";
#elif defined(__i386__)
constexpr const char* kFirstGlibc = "GLIBC_2.0";
#else
constexpr const char* kFirstGlibc = nullptr;
#endif

}  // namespace

void* NextCompat(const char* name) {
    void* found = kFirstGlibc != nullptr ? ::dlvsym(RTLD_NEXT, name, kFirstGlibc) : nullptr;
    return found != nullptr ? found : ::dlsym(RTLD_NEXT, name);
}

void* LibcSymbol(const char* name) {
    static void* const libc = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    void* found = libc != nullptr ? ::dlsym(libc, name) : nullptr;
    return found != nullptr ? found : ::dlsym(RTLD_NEXT, name);
}

}  // namespace vorn::i2c
