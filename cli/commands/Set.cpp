// set: one register written as i2cset writes it, with -r read back and compared.
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/CommandWords.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/NumberParse.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"
#include "transaction/RegisterOps.h"

namespace vorn::cli {
namespace {

std::string SetPlan(const SetRequest& request) {
    return "I will write to " + Chip(request.device) + ", data address " + CHexByte(request.reg) +
           ", data " +
           (request.word ? CHexWord(request.value)
                         : CHexByte(static_cast<std::uint8_t>(request.value))) +
           ", mode " + (request.word ? "word." : "byte.");
}

using transaction::kWordBytes;
using transaction::WordFromBytes;

constexpr char kCommand[] = "set";
// A device busy with what was written (an EEPROM's write cycle takes 5 to 10 ms) does not
// acknowledge its address; the read-back tries again for this long before it gives up.
constexpr std::chrono::milliseconds kBusyLimit{100};

std::string FormatValue(std::uint16_t value, bool word) {
    return word ? CHexWord(value) : CHexByte(static_cast<std::uint8_t>(value));
}

std::vector<std::uint8_t> ValueBytes(const SetRequest& request) {
    if (!request.word) {
        return {static_cast<std::uint8_t>(request.value)};
    }
    const auto bytes = transaction::WordToBytes(request.value);
    return {bytes.begin(), bytes.end()};
}

int ReadBack(const CommandContext& context, const SetRequest& request) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        auto bus = NewTransaction(context);
        if (transaction::ReadRegister(bus, request.device, request.reg, request.word ? kWordBytes : 1, bytes)) {
            break;
        }
        const transaction::StepFailure& failure = bus.Failure();
        const bool busy = failure.refused && failure.AtAddress();
        if (bus.WasInterrupted() || !busy || std::chrono::steady_clock::now() >= deadline ||
            !bus.Release()) {
            return Abandon(context, bus, kCommand, "read back");
        }
    }
    const std::uint16_t readBack = request.word ? WordFromBytes(bytes[0], bytes[1]) : bytes[0];
    if (readBack != request.value) {
        ErrorLine(context) << kCommand << ": data mismatch - wrote "
                           << FormatValue(request.value, request.word) << ", read back "
                           << FormatValue(readBack, request.word) << '\n';
        return kExitBusFailure;
    }
    context.out << "Value " << FormatValue(request.value, request.word)
                << " written, readback matched\n";
    return kExitOk;
}

}  // namespace

// Prints nothing, or with -r the outcome of the read-back; exit 1 on a failure or mismatch.
int Run(const CommandContext& context, const SetRequest& request) {
    auto bus = NewTransaction(context);
    if (!transaction::WriteRegister(bus, request.device, request.reg, ValueBytes(request))) {
        return Abandon(context, bus, kCommand);
    }
    return request.readBack ? ReadBack(context, request) : kExitOk;
}

namespace {

constexpr unsigned kMaxByte = std::numeric_limits<std::uint8_t>::max();
constexpr unsigned kMaxWord = std::numeric_limits<std::uint16_t>::max();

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

}  // namespace

extern const CommandEntry kSetEntry{
    .name = "set",
    .synopsis = "set [-y] [-a] [-r] [--ten-bit] ADDR REG VALUE [MODE]",
    .help = R"(write a register as i2cset does: start, address+W, REG, the
value, stop. MODE b (a byte, the default) or w (a word
0..0xffff, low byte first). -r reads the register back and
compares ("Value 0x42 written, readback matched"; a mismatch
is exit 1). A device busy with the write (an eeprom's write
cycle) is asked again for up to 100 ms before the read-back.
  vorn-cli set -y 0x50 0x10 0x42       (eeprom: 0x42 at 0x10)
  vorn-cli set -y -r 0x68 0x08 0x5a    (rtc: RAM byte at 0x08)
  vorn-cli set -y 0x48 0x03 0x0050 w   (sensor: limit 80.0 C,
                                        bytes 50 00: MSB first)
)",
    .parse = ParseSetRequest,
};

ParsedCommand ParseSetRequest(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords("set", words, kSetFlags);
    return {ParseSet(split), split.Has('y')};
}

std::optional<Question> QuestionFor(const SetRequest& request) {
    return Question{SetPlan(request), true};
}

std::vector<std::string> WordsOf(const SetRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    if (request.readBack) {
        words.emplace_back("-r");
    }
    words.push_back(CHexNumber(request.device.value));
    words.push_back(CHexByte(request.reg));
    words.push_back(CHexNumber(request.value));
    words.emplace_back(request.word ? "w" : "b");
    return words;
}

}  // namespace vorn::cli
