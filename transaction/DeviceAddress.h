// A device's address, 7-bit or 10-bit, and the address bytes that go on the wire for it.
#pragma once

#include <cstdint>

namespace vorn::transaction {

inline constexpr unsigned kMaxAddress7 = 0x7F;
inline constexpr unsigned kFirstCommonAddress = 0x08;  // below: reserved addresses
inline constexpr unsigned kLastCommonAddress = 0x77;   // above: reserved, 10-bit prefixes
inline constexpr unsigned kMaxAddress10 = 0x3FF;

struct DeviceAddress {
    std::uint16_t value = 0;  // 0..0x7f, or 0..0x3ff when tenBit
    bool tenBit = false;

    bool operator==(const DeviceAddress&) const = default;
};

// The 7-bit address byte: the address shifted up, the read/write bit below it.
std::uint8_t AddressByte7(std::uint16_t address, bool read);
// The first byte of a 10-bit address, 11110xxR (xx = its bits 9..8), and its low byte.
std::uint8_t TenBitFirstByte(std::uint16_t address, bool read);
std::uint8_t TenBitLowByte(std::uint16_t address);

}  // namespace vorn::transaction
