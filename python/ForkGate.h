// fork() and the calls that run without the GIL. The core's fork handler waits for the
// transaction under way, and os.fork() (or subprocess, or a C library) may fork while holding the
// GIL: a call that took the GIL back meanwhile to look for signals would never end. So a fork
// first lets the calls under way finish, without their signal checks and with the GIL let go,
// and holds new ones at the gate until it is done.
#pragma once

namespace vorn::python {

// Registers the gate's fork handlers, once a process, after the core has registered its own
// (at the first open): handlers made ready later run earlier, so the gate opens the way for the
// core's.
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
