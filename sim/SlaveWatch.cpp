// Wakes the board when the slave side is opened or closed.
#include "sim/SlaveWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace vorn::sim {

namespace {
constexpr std::size_t kEventBufferSize = 4096;
}

void SlaveHints::Add(const SlaveHints& later) {
    openedAfterClose = later.openedAfterClose || (openedAfterClose && !later.closed);
    opened = opened || later.opened;
    closed = closed || later.closed;
}

SlaveWatch::SlaveWatch(const std::string& slavePath)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd && inotify_add_watch(m_fd.Get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        m_fd.Reset();
    }
}

void SlaveWatch::Drain(SlaveHints& hints) {
    Read(hints, false);
}

void SlaveWatch::DrainOwn(SlaveHints& hints) {
    Read(hints, true);
}

void SlaveWatch::Read(SlaveHints& hints, bool own) {
    alignas(inotify_event) char buffer[kEventBufferSize];
    while (m_fd) {
        const ssize_t n = read(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            SlaveHints one;
            // A lost event (the queue overflowed) could have been either.
            const bool overflow = (event.mask & IN_Q_OVERFLOW) != 0;
            one.opened = (!own && (event.mask & IN_OPEN) != 0) || overflow;
            one.closed = (event.mask & IN_CLOSE_WRITE) != 0 ||
                         (!own && (event.mask & IN_CLOSE_NOWRITE) != 0) || overflow;
            one.openedAfterClose = one.opened;
            hints.Add(one);
        }
    }
}

}  // namespace vorn::sim
