// The board's end of a pseudo-terminal: the master in packet mode with external processing on.
#include "sim/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace vorn::sim {

namespace {

// Reads errno itself, so call it straight after the failed call, before anything else can
// overwrite the value.
[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A flush of either queue counts as a purge.
constexpr std::uint8_t kPurgeFlags = TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE;
constexpr int kOwnSlaveFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

}  // namespace

PseudoTerminal::PseudoTerminal()
    // Not inherited: a child that kept the master open would keep the terminal from hanging up.
    : m_master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    if (!m_master) {
        ThrowErrno("posix_openpt");
    }
    // The slave stays locked until unlockpt, so this has to come before OpenSlave below.
    if (grantpt(Fd()) != 0 || unlockpt(Fd()) != 0) {
        ThrowErrno("grantpt/unlockpt");
    }
    char name[PATH_MAX];
    if (ptsname_r(Fd(), name, sizeof name) != 0) {
        ThrowErrno("ptsname");
    }
    m_slavePath = name;
    int on = 1;
    // From here on each read from the master starts with a control byte, which ReadPacket relies
    // on.
    if (ioctl(Fd(), TIOCPKT, &on) != 0) {
        ThrowErrno("TIOCPKT");
    }
    RestoreExtproc();
    // The master reports the hang-up only after a first close of the slave.
    if (!OpenSlave()) {
        ThrowErrno("open slave");
    }
    // The slave opened for the check above is closed again by now, so the line is parked with
    // nobody on it.
    ParkLine();
}

bool PseudoTerminal::ReadPacket(PtyPacket& packet) {
    const ssize_t n = read(Fd(), m_buffer, kBufferSize);
    // Covers an empty queue on the non-blocking master as well as the error read gives once the
    // slave side is closed. Past this point n is at least 1, so the n - 1 below cannot wrap.
    if (n <= 0) {
        return false;
    }
    // Zero (TIOCPKT_DATA) marks data: a read of 00 a2 01 yields the two bytes a2 01. Otherwise the
    // byte is a set of flags, and one packet may report both a purge and a settings change. The
    // data span points into m_buffer, so it holds only until the next ReadPacket.
    const std::uint8_t control = m_buffer[0];
    packet.purge = control != TIOCPKT_DATA && (control & kPurgeFlags) != 0;
    packet.settingsChanged = control != TIOCPKT_DATA && (control & TIOCPKT_IOCTL) != 0;
    packet.data = control == TIOCPKT_DATA
                      ? std::span<const std::uint8_t>(m_buffer + 1, static_cast<std::size_t>(n - 1))
                      : std::span<const std::uint8_t>();
    return true;
}

void PseudoTerminal::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(Fd(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the program does not read: a real line would lose the bytes too
        }
        // The terminal may take only part: if 3 of 5 bytes went, the loop goes on with the last 2.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

bool PseudoTerminal::RestoreExtproc() {
    termios settings{};
    if (tcgetattr(Fd(), &settings) != 0) {
        ThrowErrno("tcgetattr");
    }
    // With the flag still set nothing is written and m_restored keeps its earlier snapshot, the
    // one SettingsAsRestored compares with.
    if ((settings.c_lflag & EXTPROC) != 0) {
        return false;
    }
    settings.c_lflag |= EXTPROC;
    if (tcsetattr(Fd(), TCSANOW, &settings) != 0) {
        ThrowErrno("tcsetattr");
    }
    m_restored = settings;
    return true;
}

bool PseudoTerminal::SettingsAsRestored() {
    termios now{};
    // Compared field by field, so a change of speed alone is enough for false, and so is a failed
    // tcgetattr.
    return tcgetattr(Fd(), &now) == 0 && now.c_iflag == m_restored.c_iflag &&
           now.c_oflag == m_restored.c_oflag && now.c_cflag == m_restored.c_cflag &&
           now.c_lflag == m_restored.c_lflag && cfgetispeed(&now) == cfgetispeed(&m_restored) &&
           cfgetospeed(&now) == cfgetospeed(&m_restored) &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(m_restored.c_cc));
}

bool PseudoTerminal::LineIsUp() {
    termios settings{};
    return tcgetattr(Fd(), &settings) == 0 && cfgetospeed(&settings) != B0;
}

void PseudoTerminal::ParkLine() {
    termios settings{};
    if (tcgetattr(Fd(), &settings) != 0) {
        ThrowErrno("tcgetattr");
    }
    // Set in the same change as the speed, so that the next program's set-up is reported as a
    // packet. m_restored is not updated here.
    settings.c_lflag |= EXTPROC;
    cfsetospeed(&settings, B0);
    if (tcsetattr(Fd(), TCSANOW, &settings) != 0) {
        ThrowErrno("tcsetattr");
    }
    PtyPacket packet;
    // Empties the whole queue, waiting data included, so parking while a program holds the slave
    // would lose its bytes.
    while (ReadPacket(packet)) {
    }
}

void PseudoTerminal::Close() {
    // Afterwards IsClosed is true, so SlaveFree, TakeSlave and HeldByOthers all return false
    // without touching the terminal.
    m_ownSlave.Reset();
    m_master.Reset();
}

base::UniqueFd PseudoTerminal::OpenSlave() const {
    // Opens the slave through the master rather than by its path. A failure shows as an invalid
    // descriptor, which callers must test for.
    return base::UniqueFd(ioctl(Fd(), TIOCGPTPEER, kOwnSlaveFlags));
}

bool PseudoTerminal::SlaveFree() const {
    // No events are requested because poll reports POLLHUP regardless; the zero timeout makes this
    // a query that never waits.
    pollfd master{Fd(), 0, 0};
    return !IsClosed() && poll(&master, 1, 0) > 0 && (master.revents & POLLHUP) != 0;
}

bool PseudoTerminal::TakeSlave() {
    if (!IsClosed() && !m_ownSlave) {
        m_ownSlave = OpenSlave();
    }
    return HoldsSlave();
}

bool PseudoTerminal::HeldByOthers() {
    if (IsClosed()) {
        return false;
    }
    if (!m_ownSlave) {
        return !SlaveFree();
    }
    int exclusive = 0;
    if (ioctl(m_ownSlave.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        ioctl(m_ownSlave.Get(), TIOCNXCL);
    }
    m_ownSlave.Reset();
    // With the board's descriptor closed, a missing hang-up can only mean another holder.
    if (SlaveFree()) {
        return false;
    }
    // If the holder lets go between the check and this open, the answer is still true and the next
    // call finds the slave free. If the open fails, later calls ask the master directly.
    m_ownSlave = OpenSlave();
    if (m_ownSlave && exclusive != 0) {
        ioctl(m_ownSlave.Get(), TIOCEXCL);  // the holder's, back
    }
    return true;
}

void PseudoTerminal::ClearExclusiveBriefly() {
    if (const base::UniqueFd slave = OpenSlave()) {
        ioctl(slave.Get(), TIOCNXCL);
    }
}

}  // namespace vorn::sim
