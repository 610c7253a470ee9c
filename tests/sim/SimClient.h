// The test's side of the virtual board's terminal, opened and driven the way the program does.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::sim::test {

inline constexpr std::chrono::milliseconds kSettleAfterOpen{50};
inline constexpr std::chrono::milliseconds kIdentTimeout{420};
inline constexpr std::chrono::milliseconds kReplyTimeout{100};
inline constexpr std::size_t kIdentReadLength = 19;

struct ClientOptions {
    // Zero the local flags, EXTPROC included, as some programs do.
    bool clearLocalFlags = false;
    // Purge right after the set-up too, as the utility does when it opens a port.
    bool purgeAfterSetup = false;
};

class SimClient {
  public:
    // Opens the slave raw at 57600 baud. Fails the test when the port cannot be opened.
    explicit SimClient(const std::string& path, ClientOptions options = {});
    // Drops DTR, purges and closes, as the program does.
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    void Purge();
    // DTR drop and raise: output speed 0, then back.
    void PulseDtr();
    // The program's identification step: settle, purge, pulse, read up to 19 bytes.
    std::vector<std::uint8_t> Identify();
    // Reads until `count` bytes came or the time-out passed.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout);
    // Purges, sends the two bytes and reads the reply.
    std::vector<std::uint8_t> Command(std::uint8_t code, std::uint8_t argument,
                                      std::size_t replyLength,
                                      std::chrono::milliseconds timeout = kReplyTimeout);
    void Send(std::uint8_t code, std::uint8_t argument);
    // Several commands in one write, as a program with commands in flight sends them.
    void SendAll(const std::vector<std::uint8_t>& bytes);
    // True once the board's side is gone: poll reports a hang-up or a read fails with EIO.
    bool HungUp(std::chrono::milliseconds timeout);
    void Close();
    // Closes with DTR still up, as a program that is killed does.
    void Abandon();

  private:
    int m_fd = -1;
};

}  // namespace vorn::sim::test
