// get: one register (or the current one) read as i2cget reads it.
#include <string>
#include <vector>

#include "cli/BusNumber.h"
#include "cli/BusSteps.h"
#include "cli/CommandWords.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/JsonReport.h"
#include "cli/NumberParse.h"
#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"
#include "transaction/RegisterOps.h"
#include "transaction/SmbusOps.h"

namespace vorn::cli {
namespace {

// Starts with its own space, so callers can append it straight after the operation's name; without
// PEC it adds nothing.
std::string Pec(const GetRequest& request) {
    return request.pec ? " with PEC" : "";
}

std::string GetPlan(const GetRequest& request) {
    std::string plan = "I will read from " + Chip(request.device);
    // Without REG the mode plays no part: ParseGet reads MODE only after REG, so a request it
    // built has no mode or PEC choice to report here.
    if (!request.reg) {
        return plan + ", using read byte.";
    }
    plan += ", data address " + HexLiteralByte(*request.reg) + ", using ";
    switch (request.mode) {
        case GetMode::Word:
            return plan + "read word data" + Pec(request) + ".";
        case GetMode::WriteThenRead:
            return plan + "write byte/read byte" + Pec(request) + ".";
        case GetMode::Block:
            // No PEC suffix in this case, because ParseGet passes "bwcs" as the letters that may
            // take a p, and i is not among them.
            return plan + "read I2C block data (" + std::to_string(request.length) + " bytes).";
        case GetMode::SmbusBlock:
            return plan + "read SMBus block data" + Pec(request) + ".";
        case GetMode::Byte:
            // Byte leaves the switch and shares the return below, which also covers a value
            // outside the enumeration.
            break;
    }
    return plan + "read byte data" + Pec(request) + ".";
}

}  // namespace

using transaction::kWordBytes;
using transaction::WordFromBytes;

// How many bytes Run asks ReadSmbus for: 2 for a word, LENGTH for an I2C block, otherwise 1. For
// an SMBus block the 1 is not the size of the result, since the device announces that itself.
std::size_t BytesOf(const GetRequest& request) {
    switch (request.mode) {
        case GetMode::Word:
            return kWordBytes;
        case GetMode::Block:
            return request.length;
        case GetMode::Byte:
        case GetMode::WriteThenRead:
        case GetMode::SmbusBlock:  // the device's count says how many
            break;
    }
    return 1;
}

int Run(const CommandContext& context, const GetRequest& request) {
    auto bus = NewTransaction(context);
    const bool word = request.mode == GetMode::Word;
    // Both block modes print and report a list of bytes, but only SmbusBlock sets shape.block
    // below. An I2C block goes to ReadSmbus as a plain read of LENGTH bytes, with no count byte
    // from the device.
    const bool block = request.mode == GetMode::Block || request.mode == GetMode::SmbusBlock;
    std::vector<std::uint8_t> bytes;
    transaction::SmbusCheck check;
    const transaction::SmbusShape shape{.block = request.mode == GetMode::SmbusBlock,
                                        .pec = request.pec,
                                        .stopBetween = request.mode == GetMode::WriteThenRead};
    if (!transaction::ReadSmbus(bus, request.device, request.reg, BytesOf(request), shape, bytes,
                                check)) {
        // A failed read ends in one of two ways: a kind other than None means check holds the
        // reason and ReportCheck words it; with None the failure is handed to Abandon together
        // with the transaction.
        return check.kind != transaction::SmbusCheck::Kind::None
                   ? ReportCheck(context, "get", check)
                   : Abandon(context, bus, "get");
    }
    std::string text;
    if (block) {
        // i2cget's block: every byte read, on one line.
        for (std::uint8_t byte : bytes) {
            text += (text.empty() ? "" : " ") + HexLiteralByte(byte);
        }
    } else {
        // The indexing relies on the read having succeeded with the count from BytesOf, so
        // bytes[1] may be touched only for a word. The first byte is the low one: 0x34 then 0x12
        // prints as 0x1234.
        text = word ? HexLiteralWord(WordFromBytes(bytes[0], bytes[1])) : HexLiteralByte(bytes[0]);
    }
    if (context.json != nullptr) {
        nlohmann::json& result = context.json->Result();
        if (block) {
            result["bytes"] = bytes;
        } else {
            // JSON carries the value as a number, while the text output has it in hex.
            result["value"] = word ? WordFromBytes(bytes[0], bytes[1]) : bytes[0];
        }
    }
    context.out << text << '\n';
    return kExitOk;
}

namespace {

GetRequest ParseGet(const CommandWords& words) {
    CheckCount("get", words, 1, 4, "get ADDR [REG [MODE [LENGTH]]]");
    GetRequest request;
    request.device = ParseAddressOperand("get", words);
    if (words.operands.size() > 1) {
        request.reg = ParseRegister("get", "register", words.operands[1]);
    }
    if (words.operands.size() > 2) {
        // The first letter list is what MODE accepts, the second which of those may be followed by
        // p.
        const ModeWord mode =
            ParseMode("get", words.operands[2], "bwcsi", "bwcs",
                      "b byte, w word, c write byte then read byte, s SMBus block, i I2C block");
        constexpr std::string_view kLetters = "bwcis";  // in the order of GetMode
        // The letter's position becomes the enumerator, so i at 3 gives Block and s at 4 gives
        // SmbusBlock. The order differs from the "bwcsi" given to ParseMode, and a letter accepted
        // there but absent here would turn npos into a meaningless mode.
        request.mode = static_cast<GetMode>(kLetters.find(mode.letter));
        request.pec = mode.pec;
        CheckPecAddress("get", request.device, request.pec);
    }
    if (words.operands.size() > 3) {
        const std::string& text = words.operands[3];
        // Tested before the number is parsed, so "get 0x50 0x10 b 99" is told about the mode and
        // not about the length.
        if (request.mode != GetMode::Block) {
            throw UsageError("get: LENGTH '" + text + "' goes with mode i only");
        }
        auto length = ParseNumber(text, kMaxBlockLength);
        // ParseNumber is given only the upper limit, so zero has to be refused here. The "1 to 32"
        // in the message is fixed text and must be kept in step with kMaxBlockLength.
        if (!length || *length == 0) {
            throw UsageError("get: bad LENGTH '" + text + "' (" + NumberProblem(text, "1 to 32") +
                             ")");
        }
        request.length = *length;
    }
    return request;
}

// The y flag travels beside the request, not in it, so WordsOf has no -y to give back.
ParsedCommand ParseGetWords(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords("get", words, kGetFlags);
    return {ParseGet(split), split.Has('y')};
}

}  // namespace

ParsedCommand ParseGetRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber("get", words, "", ParseGetWords);
}

// Every get has a question, built from the plan text, whereas ports and raw return none.
std::optional<Question> QuestionFor(const GetRequest& request) {
    return Question{GetPlan(request), false};
}

// The reverse of ParseGet: a read of five bytes at 0x08 from device 0x50 gives the address, 0x08,
// i and 5. MODE is written out even when it is the default b, so the words don't depend on that
// default.
std::vector<std::string> WordsOf(const GetRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    words.push_back(HexLiteralNumber(request.device.value));
    if (request.reg) {
        words.push_back(HexLiteralByte(*request.reg));
        // Indexed by the enumerator's value, so this must keep the same order as kLetters in
        // ParseGet; otherwise a request would come back from its words in another mode.
        constexpr const char* kModes[] = {"b", "w", "c", "i", "s"};
        words.push_back(std::string(kModes[static_cast<int>(request.mode)]) +
                        (request.pec ? "p" : ""));
        // LENGTH goes with mode i only; after any other letter ParseGet would throw.
        if (request.mode == GetMode::Block) {
            words.push_back(std::to_string(request.length));
        }
    }
    return words;
}

// QuestionFor, Run and WordsOf are overloaded for each request type, and the member types for
// GetRequest pick the ones above. Being const at namespace scope, the object is local to this
// source file, so other commands can use the same name.
const CommandRegistration<GetRequest> kRegistration{{
    .entry =
        {
            .name = "get",
            .order = 50,
            .synopsis = "get [-y] [-a] [-f] [--ten-bit] ADDR [REG [MODE [LENGTH]]]",
            .help = R"(read a register as i2cget does and print it (0x5a, a word
0x1234). Without REG: start, address+R, one byte, stop (the
device sends from wherever it points). With REG: start,
address+W, REG, repeated start, address+R, read, stop. MODE:
  b  one byte (the default)
  w  a word, low byte first as SMBus sends it: the first byte
     read is acknowledged, the second not
  c  REG written and a stop, then the read on its own
  s  an SMBus block read: the device's first byte says how many
     (1..32) follow; they are printed on one line
  i  an i2c block read of LENGTH bytes (1..32, default 32),
     printed on one line: 0x48 0x65 0x6c ...
A p after b, w, c or s (bp, wp, ...) reads the device's PEC byte
after the data and checks it (SMBus packet error checking). -f
is taken as i2cget takes it and does nothing: no kernel driver
holds a device on the board's bus.
  vorn-cli get -y 0x50 0x10      (eeprom: the byte at 0x10)
  vorn-cli get -y 0x68 0x00      (rtc: seconds, in BCD)
  vorn-cli get -y 0x50 0x08 i 5  (eeprom: five bytes from 0x08)
  vorn-cli get -y 0x48 0x00 w    (sensor: temperature; it sends
                                  MSB first, so 25.0 C is 0x0019)
)",
            .parse = ParseGetRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
