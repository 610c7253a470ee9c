// Operands that get, set and dump share: the address in its range, a register, their count.
#include "cli/RegisterRequests.h"

#include <limits>
#include <string>
#include <string_view>

#include "cli/NumberParse.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

// Checks the operands that the register commands have in common and turns them into typed values.
// Each check either returns normally or throws a UsageError that names the command, the offending
// text and what would be accepted, so callers need no error paths of their own. The count has to
// be checked before the address is parsed, since the address is taken from the first operand
// without a test.
constexpr unsigned kMaxByte = std::numeric_limits<std::uint8_t>::max();

AddressRange RangeFor(const CommandWords& words) {
    // Ten-bit addressing is tested first, so -a has no effect beside it.
    if (words.tenBit) {
        return AddressRange::TenBit;
    }
    return words.Has('a') ? AddressRange::Full7 : AddressRange::Common;
}

}  // namespace

DeviceAddress ParseAddressOperand(std::string_view command, const CommandWords& words) {
    const AddressRange range = RangeFor(words);
    // front() needs at least one operand; CheckCount with a least of 1 or more ensures that.
    const std::string& text = words.operands.front();
    auto address = ParseDeviceAddress(text, range);
    if (!address) {
        std::string expected = RangeText(range);
        // The message also offers the wider ranges not yet in use: both for the common range, only
        // --ten-bit once -a is given, and neither for a ten-bit address.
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

ModeWord ParseMode(std::string_view command, const std::string& text, std::string_view modes,
                   std::string_view pecModes, std::string_view listing) {
    const std::string prefix(command);
    // A mode is one letter out of modes, optionally followed by p. The test for empty text comes
    // first because the later ones look at text[0]. Whether the letter can take the p is left open
    // here, so that this case gets its own message below.
    const bool known = !text.empty() && text.size() <= 2 &&
                       modes.find(text[0]) != std::string_view::npos &&
                       (text.size() == 1 || text[1] == 'p');
    if (!known) {
        std::string pecs;
        for (std::size_t i = 0; i < pecModes.size(); ++i) {
            // Joins the letters as a spoken list: "bwc" reads "b, w or c", "bw" reads "b or w",
            // and a single letter stands alone.
            pecs += std::string(i == 0                     ? ""
                                : i + 1 == pecModes.size() ? " or "
                                                           : ", ") +
                    pecModes[i];
        }
        throw UsageError(prefix + ": bad mode '" + text + "' (" + std::string(listing) +
                         "; p after " + pecs + " adds PEC)");
    }
    const ModeWord mode{text[0], text.size() == 2};
    // Reached only with a known letter, so the mode itself is valid and just the added p is
    // refused.
    if (mode.pec && pecModes.find(mode.letter) == std::string_view::npos) {
        throw UsageError(prefix + ": mode '" + text + "': PEC does not go with mode " +
                         std::string(1, mode.letter));
    }
    return mode;
}

void CheckPecAddress(std::string_view command, const DeviceAddress& device, bool pec) {
    if (pec && device.tenBit) {
        throw UsageError(std::string(command) +
                         ": PEC goes with 7-bit addresses only (SMBus has no 10-bit ones)");
    }
}

void CheckCount(std::string_view command, const CommandWords& words, std::size_t least,
                std::size_t most, std::string_view usage) {
    const std::size_t count = words.operands.size();
    // Both limits are inclusive; equal limits demand an exact count.
    if (count < least || count > most) {
        throw UsageError(std::string(command) + ": " +
                         (count < least ? "missing operands" : "too many operands") + " (" +
                         std::string(usage) + ")");
    }
}

}  // namespace vorn::cli
