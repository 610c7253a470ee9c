// Turns SIGINT and SIGTERM into a flag that the commands look at between bus operations.
#pragma once

#include <csignal>

namespace vorn::cli {

// While alive, SIGINT and SIGTERM only set the flag, so that the command can end and the
// adapter's destructor can close the port (dropping DTR). Restores the previous handlers.
class SignalGuard {
  public:
    SignalGuard();
    ~SignalGuard();

    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // The signal caught while this guard was alive, 0 while none.
    static int Pending();

  private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

}  // namespace vorn::cli
