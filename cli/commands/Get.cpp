// get: one register (or the current one) read as i2cget reads it.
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

std::string GetPlan(const GetRequest& request) {
    std::string plan = "I will read from " + Chip(request.device);
    if (!request.reg) {
        return plan + ", using read byte.";
    }
    plan += ", data address " + CHexByte(*request.reg) + ", using ";
    switch (request.mode) {
        case GetMode::Word:
            return plan + "read word data.";
        case GetMode::WriteThenRead:
            return plan + "write byte/read byte.";
        case GetMode::Byte:
            break;
    }
    return plan + "read byte data.";
}

}  // namespace

using transaction::kWordBytes;
using transaction::WordFromBytes;

// Prints the value as i2cget does ("0x5a", a word "0x1234"); exit 1 when a step failed.
int Run(const CommandContext& context, const GetRequest& request) {
    auto bus = NewTransaction(context);
    const bool word = request.mode == GetMode::Word;
    std::vector<std::uint8_t> bytes;
    if (!transaction::ReadRegister(bus, request.device, request.reg, word ? kWordBytes : 1, bytes,
                      request.mode == GetMode::WriteThenRead)) {
        return Abandon(context, bus, "get");
    }
    context.out << (word ? CHexWord(WordFromBytes(bytes[0], bytes[1])) : CHexByte(bytes[0]))
                << '\n';
    return kExitOk;
}

namespace {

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

}  // namespace

extern const CommandEntry kGetEntry{
    .name = "get",
    .synopsis = "get [-y] [-a] [--ten-bit] ADDR [REG [MODE]]",
    .help = R"(read a register as i2cget does and print it (0x5a, a word
0x1234). Without REG: start, address+R, one byte, stop (the
device sends from wherever it points). With REG: start,
address+W, REG, repeated start, address+R, read, stop. MODE:
  b  one byte (the default)
  w  a word, low byte first as SMBus sends it: the first byte
     read is acknowledged, the second not
  c  REG written and a stop, then the read on its own
  vorn-cli get -y 0x50 0x10      (eeprom: the byte at 0x10)
  vorn-cli get -y 0x68 0x00      (rtc: seconds, in BCD)
  vorn-cli get -y 0x48 0x00 w    (sensor: temperature; it sends
                                  MSB first, so 25.0 C is 0x0019)
)",
    .parse = ParseGetRequest,
};

ParsedCommand ParseGetRequest(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords("get", words, kGetFlags);
    return {ParseGet(split), split.Has('y')};
}

std::optional<Question> QuestionFor(const GetRequest& request) {
    return Question{GetPlan(request), false};
}

std::vector<std::string> WordsOf(const GetRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    words.push_back(CHexNumber(request.device.value));
    if (request.reg) {
        words.push_back(CHexByte(*request.reg));
        constexpr const char* kModes[] = {"b", "w", "c"};
        words.emplace_back(kModes[static_cast<int>(request.mode)]);
    }
    return words;
}

}  // namespace vorn::cli
