// Async-signal-safe handler: it stores the signal number and nothing else.
#include "cli/SignalGuard.h"

namespace vorn::cli {
namespace {

volatile std::sig_atomic_t g_pendingSignal = 0;
volatile std::sig_atomic_t g_signalCount = 0;

extern "C" void RecordSignal(int signal) {
    // The first signal is the one the exit status names.
    if (g_pendingSignal == 0) {
        g_pendingSignal = signal;
    }
    if (g_signalCount < 2) {
        g_signalCount = g_signalCount + 1;
    }
}

bool InheritedAsIgnored(int signal) {
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

SignalGuard::SignalGuard() {
    g_pendingSignal = 0;
    g_signalCount = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        const int signal = kSignals[i];
        if (InheritedAsIgnored(signal)) {
            continue;  // nohup's SIGHUP, a background job's SIGINT: the caller's choice
        }
        struct sigaction action {};
        action.sa_handler = RecordSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted system calls restart: the adapter's exchanges end by their own time-out.
        action.sa_flags = SA_RESTART;
        m_installed[i] = sigaction(signal, &action, &m_previous[i]) == 0;
    }
}

SignalGuard::~SignalGuard() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (m_installed[i]) {
            sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
}

int SignalGuard::Pending() {
    return g_pendingSignal;
}

int SignalGuard::Count() {
    return g_signalCount;
}

}  // namespace vorn::cli
