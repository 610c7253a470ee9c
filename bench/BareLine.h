// The board's line driven with bare system calls: the floor any exchange through the adapter
// is measured against.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace vorn::bench {

class BareLine {
  public:
    // Opens the line raw at 57600 and wakes the board with the DTR pulse, as the search does.
    explicit BareLine(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios settings{};
        ::tcgetattr(m_fd, &settings);
        ::cfmakeraw(&settings);
        ::cfsetspeed(&settings, B57600);
        ::tcsetattr(m_fd, TCSANOW, &settings);
        // As the open does: the purge tells the board the set-up is over, so that it never
        // takes the set-up for the pulse however late it notices the open.
        ::tcflush(m_fd, TCIOFLUSH);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::tcflush(m_fd, TCIOFLUSH);
        ::cfsetospeed(&settings, B0);
        ::tcsetattr(m_fd, TCSANOW, &settings);
        ::cfsetospeed(&settings, B57600);
        ::tcsetattr(m_fd, TCSANOW, &settings);
        std::uint8_t ident[kIdentLength];
        std::size_t got = 0;
        pollfd entry{m_fd, POLLIN, 0};
        while (got<sizeof ident&& ::poll(&entry, 1, kIdentWaitMs)> 0) {
            const ssize_t n = ::read(m_fd, ident + got, sizeof ident - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    // Drops DTR before the close, as the program does, so that the board lets go of the line.
    ~BareLine() {
        termios settings{};
        ::tcgetattr(m_fd, &settings);
        ::cfsetospeed(&settings, B0);
        ::tcsetattr(m_fd, TCSANOW, &settings);
        ::close(m_fd);
    }
    BareLine(const BareLine&) = delete;
    BareLine& operator=(const BareLine&) = delete;

    // tcflush, write(2 bytes), poll and read(1 byte): true when the reply byte came.
    bool Exchange(std::uint8_t code, std::uint8_t argument, std::uint8_t& reply) {
        ::tcflush(m_fd, TCIOFLUSH);
        const std::uint8_t command[2] = {code, argument};
        if (::write(m_fd, command, sizeof command) != sizeof command) {
            return false;
        }
        pollfd entry{m_fd, POLLIN, 0};
        return ::poll(&entry, 1, kReplyWaitMs) == 1 && ::read(m_fd, &reply, 1) == 1;
    }

  private:
    static constexpr std::size_t kIdentLength = 19;
    static constexpr int kIdentWaitMs = 420;
    static constexpr int kReplyWaitMs = 60;
    int m_fd;
};

}  // namespace vorn::bench
