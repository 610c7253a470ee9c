// A battery-backed real-time clock: BCD time registers that tick, a control byte and RAM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "sim/Clock.h"
#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::uint8_t kRtcSeconds = 0x00;
inline constexpr std::uint8_t kRtcMinutes = 0x01;
inline constexpr std::uint8_t kRtcHours = 0x02;
inline constexpr std::uint8_t kRtcDay = 0x03;  // day of the week, 1..7
inline constexpr std::uint8_t kRtcDate = 0x04;
inline constexpr std::uint8_t kRtcMonth = 0x05;
inline constexpr std::uint8_t kRtcYear = 0x06;
inline constexpr std::uint8_t kRtcControl = 0x07;
inline constexpr std::uint8_t kRtcRamFirst = 0x08;
inline constexpr std::size_t kRtcRegisterCount = 0x40;
// Bit 7 of the seconds register halts the oscillator.
inline constexpr std::uint8_t kRtcClockHalt = 0x80;

std::uint8_t ToBcd(int value);
int FromBcd(std::uint8_t bcd);

class RealTimeClock final : public Device {
  public:
    // Starts at the given calendar time (24-hour mode, years 2000..2099).
    RealTimeClock(const Clock& clock, const std::tm& start);

    bool Select(bool read) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void End(bool stop) override;
    void Reset() override;

    // A register as the master would read it now, for inspection by tests.
    std::uint8_t Register(std::uint8_t index);

  private:
    void Tick();

    const Clock& m_clock;
    std::array<std::uint8_t, kRtcRegisterCount> m_registers{};
    std::uint8_t m_pointer = 0;
    bool m_expectPointer = false;
    SimTime m_lastTick;
};

}  // namespace vorn::sim
