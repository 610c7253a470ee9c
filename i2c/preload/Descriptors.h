// The descriptors the preload library handed out for the bus, each with the open it stands
// for; dup'ed descriptors share their open, as the kernel's do.
#pragma once

#include <memory>

#include "i2cdev/Client.h"

namespace vorn::i2c {

using SharedClient = std::shared_ptr<i2cdev::Client>;

// A real descriptor for a new open of the bus (a memfd, close-on-exec, never below 3); -1 with
// errno set when none could be made.
int NewBusDescriptor();

// Records fd as standing for client.
void Adopt(int fd, SharedClient client);
// The open fd stands for; null for every descriptor that is not the bus's (the fast path: no
// lock while none was handed out). A descriptor closed or replaced behind the library's back
// (close_range, a raw system call) is noticed and forgotten.
SharedClient Find(int fd);
// Forgets fd; the open is handed back to the caller, so that the last reference can close the
// board outside the table's lock.
SharedClient Forget(int fd);

}  // namespace vorn::i2c
