// exec in every form gives the board back first: the port's descriptor closes with the exec
// (close-on-exec) while the lock, which names this process, would stay and keep every other
// program from the board for as long as the new program runs. An exec that fails leaves the
// bus closed: its descriptors then fail with ENODEV. posix_spawn and fork+exec leave the
// parent's board alone: the parent keeps the port, and the child never had it.
#undef _FORTIFY_SOURCE
#include <unistd.h>

#include <cstdarg>
#include <vector>

#include "i2c/preload/Interposer.h"
#include "i2c/preload/Next.h"
#include "i2cdev/SharedBoard.h"

using namespace vorn::i2c;

namespace {

// execl's arguments up to its null pointer, as an argv.
std::vector<char*> Arguments(const char* first, va_list& rest) {
    std::vector<char*> argv{const_cast<char*>(first)};
    while (argv.back() != nullptr) {
        argv.push_back(va_arg(rest, char*));
    }
    return argv;
}

void GiveBack() {
    const int saved = errno;
    vorn::i2cdev::GiveBackBoard();
    errno = saved;
}

int Execve(const char* path, char* const argv[], char* const envp[]) {
    VORN_NEXT("execve", int (*)(const char*, char* const*, char* const*))
    GiveBack();
    return next(path, argv, envp);
}

int Execv(const char* path, char* const argv[]) {
    VORN_NEXT("execv", int (*)(const char*, char* const*))
    GiveBack();
    return next(path, argv);
}

int Execvp(const char* file, char* const argv[]) {
    VORN_NEXT("execvp", int (*)(const char*, char* const*))
    GiveBack();
    return next(file, argv);
}

}  // namespace

VORN_EXPORT int execve(const char* path, char* const argv[], char* const envp[]) {
    return Execve(path, argv, envp);
}

VORN_EXPORT int execv(const char* path, char* const argv[]) {
    return Execv(path, argv);
}

VORN_EXPORT int execvp(const char* file, char* const argv[]) {
    return Execvp(file, argv);
}

VORN_EXPORT int execvpe(const char* file, char* const argv[], char* const envp[]) {
    VORN_NEXT("execvpe", int (*)(const char*, char* const*, char* const*))
    GiveBack();
    return next(file, argv, envp);
}

VORN_EXPORT int fexecve(int fd, char* const argv[], char* const envp[]) {
    VORN_NEXT("fexecve", int (*)(int, char* const*, char* const*))
    GiveBack();
    return next(fd, argv, envp);
}

VORN_EXPORT int execveat(int dirfd, const char* path, char* const argv[], char* const envp[],
                         int flags) {
    VORN_NEXT("execveat", int (*)(int, const char*, char* const*, char* const*, int))
    GiveBack();
    return next(dirfd, path, argv, envp, flags);
}

VORN_EXPORT int execl(const char* path, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    std::vector<char*> argv = Arguments(first, rest);
    va_end(rest);
    return Execv(path, argv.data());
}

VORN_EXPORT int execlp(const char* file, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    std::vector<char*> argv = Arguments(first, rest);
    va_end(rest);
    return Execvp(file, argv.data());
}

VORN_EXPORT int execle(const char* path, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    std::vector<char*> argv = Arguments(first, rest);
    char* const* envp = va_arg(rest, char* const*);
    va_end(rest);
    return Execve(path, argv.data(), envp);
}
