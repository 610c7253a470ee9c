// Address ranges of the commands, and addresses as text.
#include "cli/DeviceAddress.h"

#include "cli/Formatting.h"
#include "cli/NumberParse.h"

namespace vorn::cli {
namespace {

constexpr std::size_t kTenBitDigits = 3;

struct Bounds {
    unsigned first;
    unsigned last;
};

// Common leaves the switch by break, so the final return serves it and also gives any value
// outside the enum the narrow range.
Bounds BoundsOf(AddressRange range) {
    switch (range) {
        case AddressRange::Full7:
            return {0, kMaxAddress7};
        case AddressRange::TenBit:
            return {0, kMaxAddress10};
        case AddressRange::Common:
            break;
    }
    return {kFirstCommonAddress, kLastCommonAddress};
}

}  // namespace

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text, AddressRange range) {
    const Bounds bounds = BoundsOf(range);
    // The upper bound goes to ParseNumber, the lower one is checked here: under Common, 0x05 is a
    // valid number but lies below 0x08 and gives nullopt.
    auto value = ParseNumber(text, bounds.last);
    if (!value || *value < bounds.first) {
        return std::nullopt;
    }
    // The width comes from the range asked for, not from the value: 0x50 under TenBit is a 10-bit
    // address and prints as 0x050.
    return DeviceAddress{static_cast<std::uint16_t>(*value), range == AddressRange::TenBit};
}

std::string RangeText(AddressRange range) {
    const Bounds bounds = BoundsOf(range);
    const bool tenBit = range == AddressRange::TenBit;
    return FormatAddress({static_cast<std::uint16_t>(bounds.first), tenBit}) + " to " +
           FormatAddress({static_cast<std::uint16_t>(bounds.last), tenBit});
}

std::string FormatAddress(const DeviceAddress& device) {
    if (!device.tenBit) {
        return HexLiteralByte(static_cast<std::uint8_t>(device.value));
    }
    // Three digits, so that a 10-bit address never looks like a 7-bit one.
    return HexLiteral(device.value, kTenBitDigits);
}

std::string Chip(const DeviceAddress& device) {
    return "chip address " + FormatAddress(device) + (device.tenBit ? " (10-bit)" : "");
}

// The width is tested first because a 10-bit value can also lie outside 0x08..0x77, where -a would
// turn it into a 7-bit address. A 7-bit 0x03 gets -a, 0x50 gets nothing.
void AddRangeFlag(const DeviceAddress& device, std::vector<std::string>& words) {
    if (device.tenBit) {
        words.emplace_back("--ten-bit");
    } else if (device.value < kFirstCommonAddress || device.value > kLastCommonAddress) {
        words.emplace_back("-a");
    }
}

}  // namespace vorn::cli
