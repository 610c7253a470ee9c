// Operands that get, set and dump share: the address in its range, a register, their count.
#include "cli/RegisterRequests.h"

#include <limits>
#include <string>
#include <string_view>

#include "cli/NumberParse.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr unsigned kMaxByte = std::numeric_limits<std::uint8_t>::max();

AddressRange RangeFor(const CommandWords& words) {
    if (words.tenBit) {
        return AddressRange::TenBit;
    }
    return words.Has('a') ? AddressRange::Full7 : AddressRange::Common;
}

}  // namespace

DeviceAddress ParseAddressOperand(std::string_view command, const CommandWords& words) {
    const AddressRange range = RangeFor(words);
    const std::string& text = words.operands.front();
    auto address = ParseDeviceAddress(text, range);
    if (!address) {
        std::string expected = RangeText(range);
        if (range == AddressRange::Common) {
            expected += "; -a allows " + RangeText(AddressRange::Full7);
        }
        if (range != AddressRange::TenBit) {
            expected += "; --ten-bit takes " + RangeText(AddressRange::TenBit);
        }
        throw UsageError(std::string(command) + ": bad address '" + text + "' (" +
                         NumberProblem(text, expected) + ")");
    }
    return *address;
}

std::uint8_t ParseRegister(std::string_view command, std::string_view what,
                           const std::string& text) {
    auto value = ParseNumber(text, kMaxByte);
    if (!value) {
        throw UsageError(std::string(command) + ": bad " + std::string(what) + " '" + text + "' (" +
                         NumberProblem(text, "0x00 to 0xff, or 0 to 255") + ")");
    }
    return static_cast<std::uint8_t>(*value);
}

void CheckCount(std::string_view command, const CommandWords& words, std::size_t least,
                std::size_t most, std::string_view usage) {
    const std::size_t count = words.operands.size();
    if (count < least || count > most) {
        throw UsageError(std::string(command) + ": " +
                         (count < least ? "missing operands" : "too many operands") + " (" +
                         std::string(usage) + ")");
    }
}

}  // namespace vorn::cli
