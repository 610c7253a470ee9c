// Gives bytes on the simulated serial line the time they take at 57600 baud.
#pragma once

#include <chrono>

#include "sim/Clock.h"

namespace vorn::sim {

inline constexpr long long kBaudRate = 57600;
inline constexpr long long kBitsPerByte = 10;  // start, 8 data, stop
inline constexpr std::chrono::nanoseconds kByteTime{1'000'000'000LL * kBitsPerByte / kBaudRate};
inline constexpr int kCommandBytes = 2;

// Deadlines are absolute, so the time spent working between them does not add up as drift.
class Pacer {
  public:
    explicit Pacer(bool enabled);

    bool Enabled() const { return m_enabled; }
    // Makes this thread's sleeps precise; call on the thread that serves the line.
    void PrepareThread() const;
    // A command's bytes were read at `arrived`; waits until they would have been received in
    // full (not before the previous reply went out).
    void CommandReceived(SimTime arrived);
    // Bytes are about to be sent that are not a command's reply (or are sent late).
    void BeginSending(SimTime now);
    // Waits until the next byte to be sent would have left the line.
    void NextByteOut();

  private:
    static void SleepUntil(SimTime deadline);

    bool m_enabled;
    SimTime m_lineFreeAt{};
};

}  // namespace vorn::sim
