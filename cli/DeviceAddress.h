// A device's address as the command line gives it, 7-bit or 10-bit, and its bytes on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::cli {

inline constexpr unsigned kMaxAddress7 = 0x7F;
inline constexpr unsigned kFirstCommonAddress = 0x08;  // below: reserved addresses
inline constexpr unsigned kLastCommonAddress = 0x77;   // above: reserved, 10-bit prefixes
inline constexpr unsigned kMaxAddress10 = 0x3FF;

struct DeviceAddress {
    std::uint16_t value = 0;
    bool tenBit = false;

    bool operator==(const DeviceAddress&) const = default;
};

// Which addresses a command takes.
enum class AddressRange : std::uint8_t {
    Common,  // 0x08..0x77, as the Linux I2C tools take them
    Full7,   // 0x00..0x7f: with -a, and transfer's messages
    TenBit,  // 0x000..0x3ff: with --ten-bit
};

// 0x-hex or decimal within the range; nullopt for anything else.
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text, AddressRange range);
// "0x08 to 0x77", for messages.
std::string RangeText(AddressRange range);
// "0x50" or, for a 10-bit address, "0x2a5".
std::string FormatAddress(const DeviceAddress& device);

// The 7-bit address byte: the address shifted up, the read/write bit below it.
std::uint8_t AddressByte7(std::uint16_t address, bool read);
// The first byte of a 10-bit address, 11110xxR (xx = its bits 9..8), and its low byte.
std::uint8_t TenBitFirstByte(std::uint16_t address, bool read);
std::uint8_t TenBitLowByte(std::uint16_t address);

}  // namespace vorn::cli
