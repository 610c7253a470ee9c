// Self-pipe signal handling.
#include "i2cd/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace vorn::i2cd {
namespace {

// Turns the end signals into a flag and a readable pipe, so that a loop can wait for them along
// with its other descriptors. The constructor makes the pipe before it installs the handlers, and
// the destructor takes the handlers away before it closes the pipe, so the handler does not write
// to a closed descriptor. The state is global because a signal handler gets no object; two
// EndSignals at once would overwrite each other's pipe.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> g_received{false};
int g_wakeWrite = -1;
int g_wakeRead = -1;

void OnEndSignal(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    g_received = true;
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        // The pipe does not block: when it is full the byte is lost, but those already in it keep
        // the read end readable.
        [[maybe_unused]] const ssize_t written = ::write(g_wakeWrite, &byte, 1);
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = fds[0];
        g_wakeWrite = fds[1];
    }
    for (const int number : kEndSignals) {
        struct sigaction previous {};
        ::sigaction(number, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) {
            continue;  // the caller wants this one ignored (nohup)
        }
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: a blocking call returns to the loop
        ::sigaction(number, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

EndSignals::~EndSignals() {
    for (const int number : kEndSignals) {
        struct sigaction current {};
        ::sigaction(number, nullptr, &current);
        // A signal left ignored by the constructor, or given another handler since, stays as it
        // is.
        if (current.sa_handler == OnEndSignal) {
            std::signal(number, SIG_DFL);
        }
    }
    ::close(std::exchange(g_wakeWrite, -1));
    ::close(std::exchange(g_wakeRead, -1));
}

int EndSignals::WakeFd() const {
    return g_wakeRead;
}

bool EndSignals::Received() {
    return g_received.load();
}

}  // namespace vorn::i2cd
