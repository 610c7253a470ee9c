// Reports each open and close of the slave side.
#include "sim/SlaveWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace vorn::sim {

namespace {
constexpr std::size_t kEventBufferSize = 4096;
}

SlaveWatch::SlaveWatch(const std::string& slavePath)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd && inotify_add_watch(m_fd.Get(), slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        m_fd.Reset();
    }
}

void SlaveWatch::Drain(std::vector<SlaveEvent>& events) {
    alignas(inotify_event) char buffer[kEventBufferSize];
    while (true) {
        const ssize_t n = read(m_fd.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof event + event.len);
            const bool opened = (event.mask & IN_OPEN) != 0;
            const bool closes = (event.mask & IN_CLOSE) != 0;
            if ((opened && m_ownOpens > 0) || (closes && m_ownCloses > 0)) {
                (opened ? m_ownOpens : m_ownCloses) -= 1;  // the board's own look
                continue;
            }
            // Another process may hold the slave too (the program checks with TIOCEXCL):
            // only the first open and the last close count.
            if (opened && m_holders++ == 0) {
                events.push_back(SlaveEvent::Opened);
            }
            if (closes && m_holders > 0 && --m_holders == 0) {
                events.push_back(SlaveEvent::Closed);
            }
        }
    }
}

}  // namespace vorn::sim
