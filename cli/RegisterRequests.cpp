// Operands of get, set and dump, with i2cget's, i2cset's and i2cdump's ranges and modes.
#include "cli/RegisterRequests.h"

#include <limits>
#include <string>
#include <string_view>

#include "cli/Formatting.h"
#include "cli/NumberParse.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

constexpr unsigned kMaxByte = std::numeric_limits<std::uint8_t>::max();
constexpr unsigned kMaxWord = std::numeric_limits<std::uint16_t>::max();

AddressRange RangeFor(const CommandWords& words) {
    if (words.tenBit) {
        return AddressRange::TenBit;
    }
    return words.Has('a') ? AddressRange::Full7 : AddressRange::Common;
}

DeviceAddress ParseAddressOperand(std::string_view command, const CommandWords& words) {
    const AddressRange range = RangeFor(words);
    const std::string& text = words.operands.front();
    auto address = ParseDeviceAddress(text, range);
    if (!address) {
        std::string message =
            std::string(command) + ": bad address '" + text + "' (" + RangeText(range);
        if (range == AddressRange::Common) {
            message += "; -a allows " + RangeText(AddressRange::Full7);
        }
        if (range != AddressRange::TenBit) {
            message += "; --ten-bit takes " + RangeText(AddressRange::TenBit);
        }
        throw UsageError(message + ")");
    }
    return *address;
}

std::uint8_t ParseRegister(std::string_view command, std::string_view what,
                           const std::string& text) {
    auto value = ParseNumber(text, kMaxByte);
    if (!value) {
        throw UsageError(std::string(command) + ": bad " + std::string(what) + " '" + text +
                         "' (0x00 to 0xff, or 0 to 255)");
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

}  // namespace

GetRequest ParseGet(const CommandWords& words) {
    CheckCount("get", words, 1, 3, "get ADDR [REG [MODE]]");
    GetRequest request;
    request.device = ParseAddressOperand("get", words);
    if (words.operands.size() > 1) {
        request.reg = ParseRegister("get", "register", words.operands[1]);
    }
    if (words.operands.size() > 2) {
        const std::string& mode = words.operands[2];
        if (mode == "b") {
            request.mode = GetMode::Byte;
        } else if (mode == "w") {
            request.mode = GetMode::Word;
        } else if (mode == "c") {
            request.mode = GetMode::WriteThenRead;
        } else {
            throw UsageError("get: bad mode '" + mode + "' (b byte, w word, c write then read)");
        }
    }
    return request;
}

SetRequest ParseSet(const CommandWords& words) {
    CheckCount("set", words, 3, 4, "set ADDR REG VALUE [MODE]");
    SetRequest request;
    request.device = ParseAddressOperand("set", words);
    request.reg = ParseRegister("set", "register", words.operands[1]);
    request.readBack = words.Has('r');
    if (words.operands.size() > 3) {
        const std::string& mode = words.operands[3];
        if (mode != "b" && mode != "w") {
            throw UsageError("set: bad mode '" + mode + "' (b byte, w word)");
        }
        request.word = mode == "w";
    }
    const std::string& text = words.operands[2];
    const unsigned max = request.word ? kMaxWord : kMaxByte;
    auto value = ParseNumber(text, std::numeric_limits<unsigned>::max());
    if (!value) {
        throw UsageError("set: bad value '" + text + "' (0x-hex or decimal)");
    }
    if (*value > max) {
        throw UsageError("set: value '" + text + "' is too large for mode " +
                         (request.word ? "w (at most 0xffff)" : "b (at most 0xff; w takes words)"));
    }
    request.value = static_cast<std::uint16_t>(*value);
    return request;
}

DumpRequest ParseDump(const CommandWords& words) {
    CheckCount("dump", words, 1, 3, "dump ADDR [FIRST LAST]");
    if (words.operands.size() == 2) {
        throw UsageError("dump: FIRST needs LAST (dump ADDR [FIRST LAST])");
    }
    DumpRequest request;
    request.device = ParseAddressOperand("dump", words);
    request.sequential = words.Has('s');
    if (words.operands.size() == 3) {
        request.first = ParseRegister("dump", "FIRST", words.operands[1]);
        request.last = ParseRegister("dump", "LAST", words.operands[2]);
        if (request.first > request.last) {
            throw UsageError("dump: FIRST " + CHexByte(request.first) + " is after LAST " +
                             CHexByte(request.last));
        }
    }
    return request;
}

}  // namespace vorn::cli
