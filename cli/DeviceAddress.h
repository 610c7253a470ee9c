// A device's address as the command line gives it: the ranges each command takes, and its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transaction/DeviceAddress.h"

namespace vorn::cli {

using transaction::DeviceAddress;
using transaction::kFirstCommonAddress;
using transaction::kLastCommonAddress;
using transaction::kMaxAddress10;
using transaction::kMaxAddress7;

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
// "chip address 0x50", "chip address 0x2a5 (10-bit)": how the questions name a device.
std::string Chip(const DeviceAddress& device);
// Appends the flag that gives device its range back (--ten-bit, -a, or none), for canonical words.
void AddRangeFlag(const DeviceAddress& device, std::vector<std::string>& words);

}  // namespace vorn::cli
