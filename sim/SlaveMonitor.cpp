// Notices the program opening and closing the slave side.
#include "sim/SlaveMonitor.h"

#include <poll.h>

#include <chrono>

namespace vorn::sim {

namespace {
// How long the master is left out of the wait while nobody holds the slave.
constexpr std::chrono::milliseconds kIdlePoll{5};
// How long a holder with its line down may be quiet before the terminal is asked about it.
constexpr std::chrono::milliseconds kQuietLook{100};
}  // namespace

SlaveMonitor::SlaveMonitor(PseudoTerminal& pty, bool useInotify)
    : m_pty(pty), m_watch(useInotify ? SlaveWatch(pty.SlavePath()) : SlaveWatch()) {}

SlaveMonitor::Wait SlaveMonitor::NextWait() {
    const int watchFd = m_watch.Available() ? m_watch.Fd() : -1;
    if (m_restMaster) {
        m_restMaster = false;
        return {watchFd, false, static_cast<int>(kIdlePoll.count())};
    }
    // With inotify the master is only worth watching while the program holds the slave.
    const bool master = !m_pty.IsClosed() && (m_held || !m_watch.Available());
    const bool looks = m_held && m_watch.Available() && m_pty.KeepsSlave();
    return {watchFd, master, looks ? static_cast<int>(kQuietLook.count()) : -1};
}

void SlaveMonitor::LookAtTerminal(std::vector<SlaveEvent>& events) {
    m_watch.ExpectOwnCloseAndOpen();
    if (!m_pty.HeldByOthers()) {
        m_watch.SetHeld(false);
        m_held = false;
        events.push_back(SlaveEvent::Closed);
    }
}

void SlaveMonitor::Notice(short watchEvents, std::optional<short> masterEvents,
                          std::vector<SlaveEvent>& events) {
    const auto now = std::chrono::steady_clock::now();
    const bool masterSpoke = masterEvents && (*masterEvents & POLLIN) != 0;
    if ((watchEvents & POLLIN) != 0 || masterSpoke) {
        m_lastActivity = now;
    } else if (m_held && m_watch.Available() && m_pty.KeepsSlave() && !m_pty.IsClosed() &&
               now - m_lastActivity >= kQuietLook && !m_pty.LineIsUp()) {
        m_lastActivity = now;
        LookAtTerminal(events);
        return;
    }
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
