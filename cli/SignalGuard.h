// Turns the signals that end vorn-cli into a flag that the commands look at between bus
// operations.
#pragma once

#include <array>
#include <csignal>

namespace vorn::cli {

// While alive, SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGPIPE (the reader of the
// output went away) only set the flag, so that the command can release the bus with a stop and
// the adapter's destructor can close the port (dropping DTR). A signal that the program
// inherited as ignored stays ignored (nohup's SIGHUP; with SIGPIPE ignored a closed pipe is a
// write error like any other). Restores the previous handlers.
class SignalGuard {
  public:
    SignalGuard();
    ~SignalGuard();

    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // The signal caught while this guard was alive, 0 while none.
    static int Pending();
    // How many were caught: 0, 1, or 2 for two or more (the second ends a write at once).
    static int Count();

  private:
    static constexpr std::array kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    std::array<struct sigaction, kSignals.size()> m_previous{};
    std::array<bool, kSignals.size()> m_installed{};
};

}  // namespace vorn::cli
