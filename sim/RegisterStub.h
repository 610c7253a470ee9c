// A chip as the kernel's i2c-stub makes one: 256 byte registers, cleared at the start, and an
// address pointer, so that i2c-tools and smbus2 see the same on the board as on i2c-stub's bus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/Device.h"

namespace vorn::sim {

inline constexpr std::size_t kStubRegisters = 256;

// What the bus shows of i2c-stub's chips, transaction by transaction:
// - a write of the register alone sets the pointer to it (SMBus send byte);
// - one byte written at or read from a register moves the pointer just past it (SMBus byte data);
// - two or more bytes written at or read from a register leave the pointer where it was (i2c-stub
//   serves word and I2C block transfers without its pointer); they never run past the last
//   register: further bytes written there are dropped, further bytes read are 0;
// - a read without a register reads at the pointer and moves it on by each byte (SMBus receive
//   byte), from the last register to the first.
// i2c-stub keeps a 16-bit word per register, whose low byte the byte transfers use; here a word is
// two registers, as on the wire, so a word and a byte at the next register differ between the two.
class RegisterStub final : public Device {
  public:
    bool Select(bool read) override;
    bool Write(std::uint8_t byte) override;
    std::uint8_t Read() override;
    void End(bool stop) override;
    void Reset() override;

    // For inspection by tests.
    std::uint8_t At(std::size_t reg) const { return m_registers[reg]; }
    std::uint8_t Pointer() const { return m_pointer; }

  private:
    enum class Phase {
        Idle,
        Address,        // selected for writing, no byte yet
        Data,           // the register was written, then any data
        RegisterChosen, // the register alone, then a repeated start
        Reading,
    };

    std::array<std::uint8_t, kStubRegisters> m_registers{};
    std::uint8_t m_pointer = 0;
    Phase m_phase = Phase::Idle;
    std::uint8_t m_register = 0;
    std::uint8_t m_pointerBefore = 0;  // at the write's start: what multi-byte transfers keep
    std::size_t m_count = 0;           // data bytes written, or bytes read
    std::size_t m_readFrom = 0;
    bool m_readAtRegister = false;
};

}  // namespace vorn::sim
