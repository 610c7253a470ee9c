// Whether this process opens a terminal whose exclusive flag another opener set.
#pragma once

#include <string>

namespace vorn::test {

// Root (CAP_SYS_ADMIN) gets past TIOCEXCL, everybody else gets EBUSY at the open. Found out once,
// on a pseudo-terminal of its own, so that a test of either side can skip saying why.
bool PassesExclusiveFlag();

// The reason a test that needs the other side skips, for GTEST_SKIP.
inline std::string NeedsToPassExclusiveFlag() {
    return "needs a process that gets past a terminal's exclusive flag (root); an ordinary user "
           "is kept out at the open";
}
inline std::string NeedsToBeKeptOutByExclusiveFlag() {
    return "needs a process that a terminal's exclusive flag keeps out; this one (root) gets past "
           "it";
}

}  // namespace vorn::test
