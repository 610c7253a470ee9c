// A pseudo-terminal whose master side the test drives, standing in for a device on a serial line.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

// What the program did to the line, as the master in packet mode reports it. The kernel merges
// what comes close together into one report.
struct LineEvent {
    bool purge = false;            // the program flushed the line
    bool settingsChanged = false;  // the program set the line's settings (its speed, DTR as B0)
    bool hangUp = false;           // nobody holds the slave any more
    std::chrono::steady_clock::time_point seen;  // when this side saw it: no sooner than it came
};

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
    // From here on the master reports the program's purges and settings changes (packet mode with
    // external processing); Receive no longer applies.
    void ReportLineEvents();
    // The next purge, settings change or hang-up within the time-out, bytes skipped.
    std::optional<LineEvent> NextLineEvent(std::chrono::milliseconds timeout);
    // Closes the master: the slave's holder then sees a hang-up, as when a converter is unplugged.
    void Vanish();

  private:
    int m_master = -1;
    std::string m_slavePath;
};

}  // namespace vorn::test
