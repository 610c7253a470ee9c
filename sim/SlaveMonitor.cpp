// Notices the program opening and closing the slave side.
#include "sim/SlaveMonitor.h"

#include <poll.h>

#include <chrono>
#include <utility>

namespace vorn::sim {

namespace {
// How often the master is asked while nobody holds the slave and no watch wakes the board.
constexpr std::chrono::milliseconds kIdlePoll{5};
// How long a holder with its line down may be quiet before the terminal is asked about it: a
// program that opened the slave read-only closes it as the board's own descriptor does.
constexpr std::chrono::milliseconds kQuietLook{100};
}  // namespace

SlaveMonitor::SlaveMonitor(PseudoTerminal& pty, bool useInotify)
    : m_pty(pty), m_watch(useInotify ? SlaveWatch(pty.SlavePath()) : SlaveWatch()) {}

SlaveMonitor::Wait SlaveMonitor::NextWait() const {
    const int watchFd = m_watch.Available() ? m_watch.Fd() : -1;
    if (m_pty.IsClosed()) {
        return {watchFd, false, -1};
    }
    if (!m_held) {
        // The master shows the hang-up on every poll now: it is asked after each wake instead.
        const bool asks = !m_watch.Available() || m_lookSoon;
        return {watchFd, false, asks ? static_cast<int>(kIdlePoll.count()) : -1};
    }
    if (m_lookSoon) {
        return {watchFd, true, 0};
    }
    // Without a descriptor of its own the master's hang-up shows the close by itself; with one,
    // a quiet holder is looked at now and then.
    const bool looks = m_pty.HoldsSlave();
    return {watchFd, true, looks ? static_cast<int>(kQuietLook.count()) : -1};
}

void SlaveMonitor::DrainOwn() {
    // A program's close in the same moment is kept for the next wake, which comes at once.
    m_watch.DrainOwn(m_pending);
    m_lookSoon = m_lookSoon || m_pending.closed;
}

void SlaveMonitor::BeginHolding() {
    m_held = true;
    if (m_watch.Available() && m_pty.TakeSlave()) {
        DrainOwn();
    }
}

void SlaveMonitor::Notice(short watchEvents, std::optional<short> masterEvents,
                          std::vector<SlaveEvent>& events) {
    const auto now = std::chrono::steady_clock::now();
    SlaveHints hints = std::exchange(m_pending, {});
    m_lookSoon = false;
    if ((watchEvents & POLLIN) != 0) {
        m_watch.Drain(hints);
    }
    const bool masterSpoke = masterEvents && (*masterEvents & POLLIN) != 0;
    const bool quiet = now - m_lastActivity >= kQuietLook;
    if ((watchEvents & POLLIN) != 0 || masterSpoke) {
        m_lastActivity = now;
    }
    if (m_pty.IsClosed()) {
        return;
    }
    if (!m_held) {
        if (!m_pty.SlaveFree()) {
            events.push_back(SlaveEvent::Opened);
            BeginHolding();
        } else if (hints.opened || hints.closed) {
            // Came and went between two looks.
            events.push_back(SlaveEvent::Opened);
            events.push_back(SlaveEvent::Closed);
        }
        return;
    }
    const bool hangUp = masterEvents && (*masterEvents & POLLHUP) != 0;
    const bool idle = m_pty.HoldsSlave() && quiet && !masterSpoke && !m_pty.LineIsUp();
    if (!hints.closed && !hangUp && !idle) {
        return;
    }
    if (idle) {
        m_lastActivity = now;
    }
    const bool ownLook = m_pty.HoldsSlave();
    const bool held = m_pty.HeldByOthers();
    if (ownLook) {
        DrainOwn();
    }
    if (!held) {
        m_held = false;
        events.push_back(SlaveEvent::Closed);
        return;
    }
    // Still held after a close: the program is gone and the holder now is a new one, unless the
    // events show a second program that opened and closed again while it held on.
    if (hints.closed && (hints.openedAfterClose || !hints.opened)) {
        events.push_back(SlaveEvent::Closed);
        events.push_back(SlaveEvent::Opened);
        BeginHolding();
    }
}

void SlaveMonitor::ClearLeftExclusive() {
    if (m_pty.HoldsSlave() || m_pty.IsClosed()) {
        return;
    }
    m_pty.ClearExclusiveBriefly();
    DrainOwn();
    m_lookSoon = true;
}

}  // namespace vorn::sim
