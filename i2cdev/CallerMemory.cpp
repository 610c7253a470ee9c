// Copies through process_vm_readv/process_vm_writev on the process itself: the kernel checks
// every page and reports a bad one as EFAULT. Where the calls are not allowed (a seccomp filter,
// a kernel without them) the copy is a plain one.
#include "i2cdev/CallerMemory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::i2cdev {
namespace {

enum class Direction { FromCaller, ToCaller };

int Copy(void* to, const void* from, std::size_t count, Direction direction) {
    if (count == 0) {
        return 0;
    }
    const void* caller = direction == Direction::FromCaller ? from : to;
    if (caller == nullptr) {
        return -EFAULT;
    }
    const int saved = errno;
    iovec local{direction == Direction::FromCaller ? to : const_cast<void*>(from), count};
    iovec remote{const_cast<void*>(caller), count};
    const ssize_t copied = direction == Direction::FromCaller
                               ? ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0)
                               : ::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0);
    const int error = errno;
    errno = saved;
    if (copied == static_cast<ssize_t>(count)) {
        return 0;
    }
    if (copied < 0 && (error == ENOSYS || error == EPERM)) {
        std::memcpy(to, from, count);
        return 0;
    }
    return -EFAULT;
}

}  // namespace

int CopyFromCaller(void* to, const void* from, std::size_t count) {
    return Copy(to, from, count, Direction::FromCaller);
}

int CopyToCaller(void* to, const void* from, std::size_t count) {
    return Copy(to, from, count, Direction::ToCaller);
}

}  // namespace vorn::i2cdev
