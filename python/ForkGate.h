// os.fork() and the calls that run without the GIL. The core's fork handler waits for the
// transaction under way, and os.fork() holds the GIL: a call that took the GIL back meanwhile to
// look for signals would never end. So a fork first lets the calls under way finish without
// their signal checks, and holds new ones at the gate until it is done.
#pragma once

#include <pybind11/pybind11.h>

namespace vorn::python {

// Registers the gate's hooks with os.register_at_fork; once, at import.
void InstallForkGate();

// True while a fork is being prepared: a call's interruption check then leaves the GIL alone.
bool ForkPending();

// A call into the core with the GIL released: waits while a fork is being prepared, and keeps
// the fork waiting until it ends.
class GatePass {
  public:
    GatePass();
    ~GatePass();
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;
};

}  // namespace vorn::python
