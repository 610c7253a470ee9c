// Probes the exclusive flag on a pseudo-terminal that nobody else knows of.
#include "tests/support/ExclusiveFlag.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>

#include "base/UniqueFd.h"

namespace vorn::test {

namespace {

// Sets TIOCEXCL through one descriptor of a fresh pseudo-terminal's slave side and reports whether
// a second open of the same path still succeeds. A set-up step that fails also gives false.
bool Probe() {
    const base::UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
        return false;
    }
    const char* path = ::ptsname(master.Get());
    const base::UniqueFd holder(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!holder || ::ioctl(holder.Get(), TIOCEXCL) != 0) {
        return false;
    }
    const base::UniqueFd second(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ::ioctl(holder.Get(), TIOCNXCL);
    return second.IsValid();
}

}  // namespace

bool PassesExclusiveFlag() {
    // The static runs the probe at the first call; later calls reuse its answer.
    static const bool passes = Probe();
    return passes;
}

}  // namespace vorn::test
