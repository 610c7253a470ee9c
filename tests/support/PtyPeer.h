// A pseudo-terminal whose master side the test drives, standing in for a device on a serial line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::test {

class PtyPeer {
  public:
    PtyPeer();  // fails the test (ADD_FAILURE) when no pseudo-terminal can be had
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    void Send(const std::vector<std::uint8_t>& bytes);
    // Bytes that arrive within the time-out, up to count.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout);
    // Closes the master: the slave's holder then sees a hang-up, as when a converter is unplugged.
    void Vanish();

  private:
    int m_master = -1;
    std::string m_slavePath;
};

}  // namespace vorn::test
