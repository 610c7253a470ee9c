// Async-signal-safe handler: it stores the signal number and nothing else.
#include "cli/SignalGuard.h"

namespace vorn::cli {
namespace {

volatile std::sig_atomic_t g_pendingSignal = 0;

extern "C" void RecordSignal(int signal) {
    g_pendingSignal = signal;
}

void Install(int signal, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls restart: the adapter's exchanges end by their own time-out.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &previous);
}

}  // namespace

SignalGuard::SignalGuard() {
    g_pendingSignal = 0;
    Install(SIGINT, m_previousInt);
    Install(SIGTERM, m_previousTerm);
}

SignalGuard::~SignalGuard() {
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}

int SignalGuard::Pending() {
    return g_pendingSignal;
}

}  // namespace vorn::cli
