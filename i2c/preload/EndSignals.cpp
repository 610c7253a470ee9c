// Blocking, taking and raising again the ending signals around one bus call.
#include "i2c/preload/EndSignals.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>

#include "transaction/BusTransaction.h"

namespace vorn::i2c {
namespace {

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP};

// The innermost hold on this thread. Each hold keeps the one before it in m_outer, so nested holds
// unwind like a stack.
thread_local EndSignalHold* t_hold = nullptr;

// Passing no new action only queries the disposition, so a signal that is ignored or has a handler
// does not count towards ending.
bool EndsTheProgram(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

void Say(const std::string& text) {
    // The C library's write, not the preload's own: standard error is no bus descriptor.
    [[maybe_unused]] const long written = ::syscall(SYS_write, STDERR_FILENO, text.data(),
                                                    text.size());
}

}  // namespace

EndSignalHold::EndSignalHold() : m_outer(t_hold) {
    const int saved = errno;
    sigemptyset(&m_held);
    if (::pthread_sigmask(SIG_BLOCK, nullptr, &m_previous) == 0) {
        for (const int signal : kEndingSignals) {
            if (sigismember(&m_previous, signal) == 0) {
                sigaddset(&m_held, signal);  // one the program blocked itself is its own affair
            }
        }
        m_holding = ::pthread_sigmask(SIG_BLOCK, &m_held, nullptr) == 0;
    }
    t_hold = this;
    errno = saved;
}

EndSignalHold::~EndSignalHold() {
    const int saved = errno;
    t_hold = m_outer;
    // Collects what arrived since the last check, so that m_ending is final before it decides on
    // the message below.
    Take();
    if (m_ending >= transaction::kEndNow && !m_outcome.empty()) {
        Say("vorn-i2c: second signal: " + m_outcome + "\n");
    }
    // The mask goes back before raise(): a signal raised while still blocked would only stay
    // pending. The message comes earlier still, as raise() may end the process.
    if (m_holding) {
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    for (const int signal : m_taken) {
        if (signal != 0) {
            ::raise(signal);
        }
    }
    errno = saved;
}

int EndSignalHold::Take() {
    if (!m_holding) {
        return 0;
    }
    // A zero timeout makes sigtimedwait poll: with nothing pending it fails at once and the loop
    // ends.
    const timespec now{0, 0};
    for (;;) {
        const int signal = ::sigtimedwait(&m_held, nullptr, &now);
        if (signal <= 0) {
            break;
        }
        for (int& slot : m_taken) {
            if (slot == 0) {
                slot = signal;
                break;
            }
        }
        // The count carries over between calls: SIGINT before one check gives 1, SIGTERM before
        // the next gives 2.
        if (EndsTheProgram(signal) && m_ending < transaction::kEndNow) {
            ++m_ending;
        }
    }
    return m_ending;
}

int EndSignalHold::EndRequests() {
    if (t_hold == nullptr) {
        return 0;
    }
    // The failing poll that ends Take() sets errno, which the interrupted bus call must not see.
    const int saved = errno;
    const int requests = t_hold->Take();
    errno = saved;
    return requests;
}

}  // namespace vorn::i2c
