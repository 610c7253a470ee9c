// The environment the search reads (VORN_COMn, the lock folder, the system root), taken while it
// can be read safely, for a front end whose host changes the environment from other threads:
// Python's os.environ does so with the interpreter lock held, so the module reads it then and
// searches with the lock released.
#pragma once

#include "serial/CommEnvironment.h"

namespace vorn {

using SearchEnvironment = CommEnvironment;
// While one lives, searches and opens on this thread see the snapshot, not the environment.
using SearchEnvironmentScope = CommEnvironmentScope;

inline SearchEnvironment ReadSearchEnvironment() {
    return CommReadEnvironment();
}

}  // namespace vorn
