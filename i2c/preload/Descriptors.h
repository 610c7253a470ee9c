// The descriptors the preload library handed out for the bus, each with the open it stands
// for; dup'ed descriptors share their open, as the kernel's do.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "i2cdev/Client.h"

namespace vorn::i2c {

// One open of the bus, as the kernel's open file description: the client and the status flags
// (F_GETFL) the open was given.
struct BusOpen {
    BusOpen(std::unique_ptr<i2cdev::Client> made, int flags)
        : client(std::move(made)), statusFlags(flags) {}
    std::unique_ptr<i2cdev::Client> client;
    std::atomic<int> statusFlags;
};

using SharedOpen = std::shared_ptr<BusOpen>;

// A real descriptor for a new open of the bus, close-on-exec, never below 3: an O_PATH
// descriptor, on which every call the library does not take over (stdio's own reads and
// writes, mmap, sendfile, a raw system call) fails with EBADF instead of doing something else.
// -1 with errno set when none could be made.
int NewBusDescriptor();

// Records fd as standing for open.
void Adopt(int fd, SharedOpen open);
// The open fd stands for; null for every descriptor that is not the bus's (the fast path: no
// lock while none was handed out). A descriptor closed or replaced behind the library's back
// (close_range, a raw system call) is noticed and forgotten.
SharedOpen Find(int fd);
// Forgets fd; the open is handed back to the caller, so that the last reference can close the
// board outside the table's lock.
SharedOpen Forget(int fd);

// Forgets every bus descriptor from first to last (a close_range), their opens handed back.
std::vector<SharedOpen> ForgetRange(unsigned first, unsigned last);

}  // namespace vorn::i2c
