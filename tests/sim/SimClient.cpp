// The test's side of the virtual board's terminal, opened and driven the way the program does.
#include "tests/sim/SimClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace vorn::sim::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kChunk = 64;

// A failing tcgetattr is recorded without ending the test, and the caller then works on zeroed
// settings.
termios Settings(int fd) {
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    return settings;
}

// Rounds up, so that 0.4 ms left makes a poll of 1 ms and not a spin of polls that do not wait. A
// passed deadline gives 0, because poll takes a negative time-out as a wait without end.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

SimClient::SimClient(const std::string& path, ClientOptions options) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling one. O_NONBLOCK makes a
    // read without input fail at once, so that waiting is left to poll and its time-out.
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
        return;
    }
    // From here further opens by unprivileged processes fail with EBUSY until TIOCNXCL clears the
    // flag. The results of this call and of the lock are ignored.
    ioctl(m_fd, TIOCEXCL);
    flock(m_fd, LOCK_EX | LOCK_NB);
    termios settings = Settings(m_fd);
    cfmakeraw(&settings);
    // cfmakeraw clears a handful of local flags and leaves others, such as EXTPROC, as they were.
    if (options.clearLocalFlags) {
        settings.c_lflag = 0;
    }
    cfsetspeed(&settings, B57600);
    EXPECT_EQ(tcsetattr(m_fd, TCSANOW, &settings), 0);
    if (options.purgeAfterSetup) {
        Purge();
    }
}

// Does nothing after Close or Abandon, since both leave the descriptor at -1.
SimClient::~SimClient() {
    Close();
}

void SimClient::Abandon() {
    if (m_fd >= 0) {
        // The flag outlives the descriptor on a pseudo-terminal: left set, it keeps every
        // unprivileged opener after this one out.
        ioctl(m_fd, TIOCNXCL);
        close(m_fd);
        m_fd = -1;
    }
}

void SimClient::Close() {
    if (m_fd < 0) {
        return;
    }
    // After a hang-up these fail; the port is closed all the same.
    termios settings{};
    if (tcgetattr(m_fd, &settings) == 0) {
        // Output speed 0 is the terminal's way to hang up the line, which drops DTR. It needs the
        // open descriptor, so it comes before the close.
        cfsetospeed(&settings, B0);
        tcsetattr(m_fd, TCSANOW, &settings);
    }
    tcflush(m_fd, TCIOFLUSH);
    ioctl(m_fd, TIOCNXCL);
    close(m_fd);
    m_fd = -1;
}

void SimClient::Purge() {
    EXPECT_EQ(tcflush(m_fd, TCIOFLUSH), 0);
}

void SimClient::PulseDtr() {
    // The saved settings go back whole, so the pulse changes neither the raw mode nor the speed.
    const termios settings = Settings(m_fd);
    termios dropped = settings;
    cfsetospeed(&dropped, B0);
    EXPECT_EQ(tcsetattr(m_fd, TCSANOW, &dropped), 0);
    EXPECT_EQ(tcsetattr(m_fd, TCSANOW, &settings), 0);
}

std::vector<std::uint8_t> SimClient::Identify() {
    std::this_thread::sleep_for(kSettleAfterOpen);
    // The purge has to come before the pulse: after it, it could throw away the identification
    // itself.
    Purge();
    PulseDtr();
    return Read(kIdentReadLength, kIdentTimeout);
}

// One deadline covers the whole call, however many pieces the bytes come in. On a time-out, an
// error or a hang-up without input the bytes so far are returned, so a short result is the
// caller's sign of failure.
std::vector<std::uint8_t> SimClient::Read(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = Clock::now() + timeout;
    while (bytes.size() < count) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(deadline)) <= 0 || (p.revents & POLLIN) == 0) {
            break;
        }
        std::array<std::uint8_t, kChunk> chunk{};
        // Asks for no more than is still wanted: for 19 bytes the first read takes at most 19, not
        // 64, and what follows stays in the terminal for the next Read.
        const ssize_t n = read(m_fd, chunk.data(), std::min(chunk.size(), count - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    return bytes;
}

void SimClient::Send(std::uint8_t code, std::uint8_t argument) {
    const std::array<std::uint8_t, 2> command{code, argument};
    EXPECT_EQ(write(m_fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
}

void SimClient::SendAll(const std::vector<std::uint8_t>& bytes) {
    EXPECT_EQ(write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> SimClient::Command(std::uint8_t code, std::uint8_t argument,
                                             std::size_t replyLength,
                                             std::chrono::milliseconds timeout) {
    // Clears what an earlier command left unread, which would otherwise be taken for this one's
    // reply.
    Purge();
    Send(code, argument);
    return Read(replyLength, timeout);
}

bool SimClient::HungUp(std::chrono::milliseconds timeout) {
    pollfd p{m_fd, POLLIN, 0};
    // poll reports POLLHUP without being asked for it. Silence until the time-out counts as still
    // connected.
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    if ((p.revents & POLLHUP) != 0) {
        return true;
    }
    std::uint8_t byte = 0;
    // Input waiting on a live line makes this false too, and costs the caller one byte of it.
    return read(m_fd, &byte, 1) < 0 && errno == EIO;
}

}  // namespace vorn::sim::test
