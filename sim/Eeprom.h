// A 256-byte serial EEPROM with 8-byte pages and a self-timed write cycle.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/Clock.h"
#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::size_t kEepromSize = 256;
inline constexpr std::size_t kEepromPageSize = 8;
inline constexpr std::uint8_t kEepromErased = 0xFF;
inline constexpr std::chrono::milliseconds kDefaultWriteCycle{5};

// The kind's settings in the board's configuration (SimConfig::kindSettings), which
// --write-cycle-ms sets.
struct EepromSettings {
    std::chrono::microseconds writeCycle = kDefaultWriteCycle;
};

class Eeprom final : public Device {
  public:
    Eeprom(const Clock& clock, std::chrono::microseconds writeCycle);

    bool Select(bool read) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void End(bool stop) override;
    void Reset() override;
    std::string TakeNote() override;

    // The stored contents, for inspection by tests.
    std::uint8_t At(std::size_t address) const { return m_memory[address]; }

  private:
    void DropPending();

    const Clock& m_clock;
    std::chrono::microseconds m_writeCycle;
    std::array<std::uint8_t, kEepromSize> m_memory{};
    std::uint8_t m_pointer = 0;
    bool m_expectWordAddress = false;
    // Bytes of a page write, held until the stop starts the write cycle.
    std::array<std::uint8_t, kEepromPageSize> m_page{};
    std::array<bool, kEepromPageSize> m_pageWritten{};
    bool m_pending = false;
    SimTime m_busyUntil{};
    std::string m_note;  // the page the last stop stored, until taken
};

}  // namespace vorn::sim
