// Gives bytes on the simulated serial line the time they take at 57600 baud, and each reply the
// converter's latency.
#pragma once

#include <chrono>
#include <optional>

#include "sim/Clock.h"

namespace vorn::sim {

inline constexpr long long kBaudRate = 57600;
inline constexpr long long kBitsPerByte = 10;  // start, 8 data, stop
inline constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * kBitsPerByte / kBaudRate};
inline constexpr int kCommandBytes = 2;

// Deadlines are absolute, so the time spent working between them does not add up as drift. The
// two directions have a timeline each: the program's commands come in while replies go out.
class Pacer {
  public:
    Pacer(bool enabled, std::chrono::microseconds turnaround);

    bool Enabled() const { return m_enabled; }
    // Makes this thread's sleeps precise; call on the thread that serves the line.
    void PrepareThread() const;
    // A command's bytes were read at `arrived`: paced, they were in full two byte times after
    // the bytes before them; its reply may leave a turnaround after that.
    void CommandReceived(SimTime arrived);
    // Bytes are about to be sent that are not a command's reply (or are sent late).
    void BeginSending(SimTime now);
    // When the next byte to be sent may leave: paced, once the bytes before it have left the
    // line; else not before the turnaround after its command. Nothing to wait for: nullopt.
    std::optional<SimTime> NextByteOut();
    // Sleeps until the deadline on the monotonic clock.
    static void SleepUntil(SimTime deadline);

  private:
    bool m_enabled;
    std::chrono::microseconds m_turnaround;
    SimTime m_receivedUpTo{};  // the program's bytes so far are in by then
    SimTime m_sentUpTo{};      // the board's bytes so far have left by then
    SimTime m_replyFrom{};     // the next byte may not leave before
};

}  // namespace vorn::sim
