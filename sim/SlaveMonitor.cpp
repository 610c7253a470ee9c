// Notices the program opening and closing the slave side.
#include "sim/SlaveMonitor.h"

#include <poll.h>

#include <chrono>

namespace vorn::sim {

namespace {
// How long the master is left out of the wait while nobody holds the slave.
constexpr std::chrono::milliseconds kIdlePoll{5};
}  // namespace

SlaveMonitor::SlaveMonitor(const PseudoTerminal& pty, bool useInotify)
    : m_pty(pty), m_watch(useInotify ? SlaveWatch(pty.SlavePath()) : SlaveWatch()) {}

SlaveMonitor::Wait SlaveMonitor::NextWait() {
    const int watchFd = m_watch.Available() ? m_watch.Fd() : -1;
    if (m_restMaster) {
        m_restMaster = false;
        return {watchFd, false, static_cast<int>(kIdlePoll.count())};
    }
    // With inotify the master is only worth watching while the program holds the slave.
    const bool master = !m_pty.IsClosed() && (m_held || !m_watch.Available());
    return {watchFd, master, -1};
}

void SlaveMonitor::Notice(short watchEvents, std::optional<short> masterEvents,
                          std::vector<SlaveEvent>& events) {
    if ((watchEvents & POLLIN) != 0) {
        const std::size_t first = events.size();
        m_watch.Drain(events);
        for (std::size_t i = first; i < events.size(); ++i) {
            m_held = events[i] == SlaveEvent::Opened;
        }
    }
    if (!masterEvents || m_pty.IsClosed()) {
        return;
    }
    const bool hangUp = (*masterEvents & POLLHUP) != 0;
    if (!m_watch.Available() && hangUp == m_held) {
        m_held = !hangUp;
        events.push_back(m_held ? SlaveEvent::Opened : SlaveEvent::Closed);
    }
    m_restMaster = hangUp && (*masterEvents & POLLIN) == 0;
}

bool SlaveMonitor::NobodyHolds() const {
    if (m_pty.KeepsSlave()) {
        pollfd watch{m_watch.Fd(), POLLIN, 0};
        return !m_held && poll(&watch, 1, 0) == 0;
    }
    pollfd p{m_pty.Fd(), 0, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

}  // namespace vorn::sim
