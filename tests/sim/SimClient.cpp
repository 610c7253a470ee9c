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

termios Settings(int fd) {
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    return settings;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

SimClient::SimClient(const std::string& path, ClientOptions options) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
        return;
    }
    ioctl(fd_, TIOCEXCL);
    flock(fd_, LOCK_EX | LOCK_NB);
    termios settings = Settings(fd_);
    cfmakeraw(&settings);
    if (options.clearLocalFlags) {
        settings.c_lflag = 0;
    }
    cfsetspeed(&settings, B57600);
    EXPECT_EQ(tcsetattr(fd_, TCSANOW, &settings), 0);
    if (options.purgeAfterSetup) {
        Purge();
    }
}

SimClient::~SimClient() {
    Close();
}

void SimClient::Abandon() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void SimClient::Close() {
    if (fd_ < 0) {
        return;
    }
    // After a hang-up these fail; the port is closed all the same.
    termios settings{};
    if (tcgetattr(fd_, &settings) == 0) {
        cfsetospeed(&settings, B0);
        tcsetattr(fd_, TCSANOW, &settings);
    }
    tcflush(fd_, TCIOFLUSH);
    close(fd_);
    fd_ = -1;
}

void SimClient::Purge() {
    EXPECT_EQ(tcflush(fd_, TCIOFLUSH), 0);
}

void SimClient::PulseDtr() {
    const termios settings = Settings(fd_);
    termios dropped = settings;
    cfsetospeed(&dropped, B0);
    EXPECT_EQ(tcsetattr(fd_, TCSANOW, &dropped), 0);
    EXPECT_EQ(tcsetattr(fd_, TCSANOW, &settings), 0);
}

std::vector<std::uint8_t> SimClient::Identify() {
    std::this_thread::sleep_for(kSettleAfterOpen);
    Purge();
    PulseDtr();
    return Read(kIdentReadLength, kIdentTimeout);
}

std::vector<std::uint8_t> SimClient::Read(std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> bytes;
    const auto deadline = Clock::now() + timeout;
    while (bytes.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, RemainingMs(deadline)) <= 0 || (p.revents & POLLIN) == 0) {
            break;
        }
        std::array<std::uint8_t, kChunk> chunk{};
        const ssize_t n = read(fd_, chunk.data(), std::min(chunk.size(), count - bytes.size()));
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    return bytes;
}

void SimClient::Send(std::uint8_t code, std::uint8_t argument) {
    const std::array<std::uint8_t, 2> command{code, argument};
    EXPECT_EQ(write(fd_, command.data(), command.size()), static_cast<ssize_t>(command.size()));
}

std::vector<std::uint8_t> SimClient::Command(std::uint8_t code, std::uint8_t argument,
                                             std::size_t replyLength,
                                             std::chrono::milliseconds timeout) {
    Purge();
    Send(code, argument);
    return Read(replyLength, timeout);
}

bool SimClient::HungUp(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return false;
    }
    if ((p.revents & POLLHUP) != 0) {
        return true;
    }
    std::uint8_t byte = 0;
    return read(fd_, &byte, 1) < 0 && errno == EIO;
}

}  // namespace vorn::sim::test
