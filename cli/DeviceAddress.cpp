// Address ranges and address bytes of 7-bit and 10-bit devices.
#include "cli/DeviceAddress.h"

#include "cli/Formatting.h"
#include "cli/NumberParse.h"

namespace vorn::cli {
namespace {

constexpr std::uint8_t kReadBit = 0x01;
constexpr std::uint8_t kTenBitPrefix = 0xF0;  // 11110xx0
constexpr unsigned kTenBitHighShift = 8;
constexpr std::uint16_t kLowByteMask = 0xFF;
constexpr std::size_t kTenBitDigits = 3;

struct Bounds {
    unsigned first;
    unsigned last;
};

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
    auto value = ParseNumber(text, bounds.last);
    if (!value || *value < bounds.first) {
        return std::nullopt;
    }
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
        return CHexByte(static_cast<std::uint8_t>(device.value));
    }
    // Three digits, so that a 10-bit address never looks like a 7-bit one.
    return CHex(device.value, kTenBitDigits);
}

std::uint8_t AddressByte7(std::uint16_t address, bool read) {
    return static_cast<std::uint8_t>(address << 1 | (read ? kReadBit : 0));
}

std::uint8_t TenBitFirstByte(std::uint16_t address, bool read) {
    return static_cast<std::uint8_t>(kTenBitPrefix | (address >> kTenBitHighShift) << 1 |
                                     (read ? kReadBit : 0));
}

std::uint8_t TenBitLowByte(std::uint16_t address) {
    return static_cast<std::uint8_t>(address & kLowByteMask);
}

}  // namespace vorn::cli
