// Pseudo-terminal master for tests: plain mode, raw, so bytes pass unchanged both ways.
#include "tests/support/PtyPeer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace vorn::test {

// Holds the master side of a pseudo-terminal whose slave the tested program opens as its serial
// line. Tests write bytes to it and read them back with Receive, until ReportLineEvents switches
// the master to packet mode. From then on every read begins with a status byte, which
// NextLineEvent takes apart and Receive would mistake for data. Both readers poll the one
// descriptor against a steady-clock deadline, and Vanish closes it.
PtyPeer::PtyPeer() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // When grantpt or unlockpt fails, the open descriptor stays in m_master and the destructor
    // still closes it.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal available";
        return;
    }
    // ptsname returns a static buffer, so the path is copied at once.
    m_slavePath = ::ptsname(m_master);
    termios settings{};
    ::tcgetattr(m_master, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(m_master, TCSANOW, &settings);
}

PtyPeer::~PtyPeer() {
    Vanish();
}

void PtyPeer::Send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> PtyPeer::Receive(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received.size() < count) {
        // Worked out anew on each pass, so the time-out bounds the whole call and not each byte.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd entry{m_master, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0 ||
            (entry.revents & POLLIN) == 0) {
            break;
        }
        std::uint8_t byte = 0;
        // One byte at a time: whatever lies beyond count stays queued for the next call.
        if (::read(m_master, &byte, 1) != 1) {
            break;
        }
        received.push_back(byte);
    }
    return received;
}

void PtyPeer::ReportLineEvents() {
    int on = 1;
    ASSERT_EQ(::ioctl(m_master, TIOCPKT, &on), 0);
    // Settings changes are reported only while the line has external processing on.
    termios settings{};
    ASSERT_EQ(::tcgetattr(m_master, &settings), 0);
    settings.c_lflag |= EXTPROC;
    ASSERT_EQ(::tcsetattr(m_master, TCSANOW, &settings), 0);
    // That change reports itself: take it out of the way.
    for (auto event = NextLineEvent(std::chrono::milliseconds(0)); event && !event->hangUp;
         event = NextLineEvent(std::chrono::milliseconds(0))) {
    }
}

std::optional<LineEvent> PtyPeer::NextLineEvent(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{m_master, POLLIN, 0};
        // A negative time-out would make poll wait for ever; clamped to 0, it still picks up a
        // report already waiting.
        if (::poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
            return std::nullopt;
        }
        const auto seen = std::chrono::steady_clock::now();
        if ((entry.revents & POLLIN) == 0) {
            return LineEvent{.hangUp = true, .seen = seen};
        }
        std::uint8_t packet[256];
        const ssize_t n = ::read(m_master, packet, sizeof packet);
        if (n <= 0) {
            return LineEvent{.hangUp = true, .seen = seen};
        }
        // TIOCPKT_DATA is 0 and marks ordinary bytes, which are dropped. Other values are bit
        // flags, so one event can carry both a purge and a settings change.
        if (packet[0] != TIOCPKT_DATA) {
            return LineEvent{.purge = (packet[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) != 0,
                             .settingsChanged = (packet[0] & TIOCPKT_IOCTL) != 0,
                             .seen = seen};
        }
    }
}

void PtyPeer::Vanish() {
    if (m_master >= 0) {
        ::close(m_master);
        // Makes a second call, such as the destructor's, do nothing.
        m_master = -1;
    }
}

}  // namespace vorn::test
