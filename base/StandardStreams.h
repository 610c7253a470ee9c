// Descriptors 0 to 2 made valid at start, so that nothing the program opens later becomes one.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorn::base {

// A program started with standard output closed would otherwise get the serial port (or the
// simulator's terminal) as its next descriptor 1, and send its text to the adapter as commands.
// A closed one is opened on /dev/null; false when that cannot be done. Call first thing in main,
// before any other thread runs.
inline bool OpenStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one: the ones below it are open by now. Inherited
        // on purpose, as a standard stream is.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd) {
            if (opened >= 0) {
                ::close(opened);
            }
            return false;
        }
    }
    return true;
}

}  // namespace vorn::base
