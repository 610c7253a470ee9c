// set: a register written as i2cset writes it (byte, word, block, or the short form's send
// byte), with -m only some bits changed and -r read back and compared.
#include <cctype>
#include <chrono>
#include <limits>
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

using transaction::kWordBytes;
using transaction::WordFromBytes;

// Turns the words of a set command into a SetRequest, describes it in a question, and writes the
// value to the device, with an optional read before the write and another after it. The parser
// settles the mode first, since the mode decides how values, mask and PEC are checked. Run then
// merges the masked bits if asked, converts the value to bytes, writes them, and hands the same
// bytes to ReadBack for comparison. Each of these bus accesses is a transaction of its own. Small
// helpers derive the register, length and SMBus shape from the request, so that reads and writes
// agree on them.
constexpr char kCommand[] = "set";
// A device busy with what was written (an EEPROM's write cycle takes 5 to 10 ms) does not
// acknowledge its address; the read-back tries again for this long before it gives up.
constexpr std::chrono::milliseconds kBusyLimit{100};

// For a byte the upper half of the value is cut off; the parser has already limited it to 0xff in
// that case.
std::string FormatValue(std::uint16_t value, bool word) {
    return word ? HexLiteralWord(value) : HexLiteralByte(static_cast<std::uint8_t>(value));
}

// Puts a space before each byte but the first: 1, 2, 3 becomes "0x01 0x02 0x03". No bytes give an
// empty text.
std::string FormatBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += (text.empty() ? "" : " ") + HexLiteralByte(byte);
    }
    return text;
}

// Builds the text of the question from the request alone, before any bus access. With a mask it
// therefore shows the value as typed, not the merged one that will be written.
std::string SetPlan(const SetRequest& request) {
    std::string plan = "I will write to " + Chip(request.device);
    const std::string pec = request.pec ? ", with PEC" : "";
    switch (request.mode) {
        case SetMode::SendByte:
            return plan + ", data " + FormatValue(request.value, false) + ", using send byte" +
                   pec + ".";
        case SetMode::Block:
            // No PEC is mentioned for this mode, because the parser accepts no p after i.
            return plan + ", data address " + HexLiteralByte(request.reg) + ", data " +
                   FormatBytes(request.block) + ", mode i2c block data.";
        case SetMode::SmbusBlock:
            return plan + ", data address " + HexLiteralByte(request.reg) + ", data " +
                   FormatBytes(request.block) + ", mode SMBus block data" + pec + ".";
        case SetMode::Register:
            break;
    }
    plan += ", data address " + HexLiteralByte(request.reg) + ", data " +
            FormatValue(request.value, request.word) + ", mode " + (request.word ? "word" : "byte");
    // Only the register mode gets this far, and it is the only one the parser allows a mask for.
    if (request.mask) {
        plan += ", using write mask " + FormatValue(*request.mask, request.word) +
                " (the register is read first)";
    }
    return plan + pec + ".";
}

bool IsBlock(const SetRequest& request) {
    return request.mode == SetMode::Block || request.mode == SetMode::SmbusBlock;
}

// The SMBus shape of the request's transactions, reads and writes alike.
transaction::SmbusShape ShapeOf(const SetRequest& request) {
    // An i2c block is not a block in this sense: it has no count byte on the wire, so it is moved
    // as plain data whose length comes from ValueLength.
    return {.block = request.mode == SetMode::SmbusBlock, .pec = request.pec};
}

// How many bytes the register's value has, as written and as read back.
std::size_t ValueLength(const SetRequest& request) {
    // A block is read back at the length it was written with. A send byte has word unset and so
    // falls to the single byte below.
    if (IsBlock(request)) {
        return request.block.size();
    }
    return request.word ? kWordBytes : 1;
}

// The value argument matters for bytes and words; a block is taken from the request as it is. A
// word goes low byte first: 0x0050 becomes 50 00.
std::vector<std::uint8_t> ValueBytes(const SetRequest& request, std::uint16_t value) {
    if (IsBlock(request)) {
        return request.block;
    }
    if (!request.word) {
        return {static_cast<std::uint8_t>(value)};
    }
    const auto bytes = transaction::WordToBytes(value);
    return {bytes.begin(), bytes.end()};
}

// The reverse of ValueBytes for bytes and words: 50 00 becomes 0x0050 again. It indexes without a
// check, so the bytes must come from a completed read or from ValueBytes, and callers keep blocks
// away from it.
std::uint16_t ValueOf(const SetRequest& request, const std::vector<std::uint8_t>& bytes) {
    return request.word ? WordFromBytes(bytes[0], bytes[1]) : bytes[0];
}

std::optional<std::uint8_t> RegisterOf(const SetRequest& request) {
    if (request.mode == SetMode::SendByte) {
        return std::nullopt;  // a receive byte reads back what a send byte wrote
    }
    return request.reg;
}

// Reads the value back, asking again while the device is busy with the write.
int ReadBack(const CommandContext& context, const SetRequest& request,
             const std::vector<std::uint8_t>& written, nlohmann::json* result) {
    // Fixed once for all tries, so repeated attempts share the 100 ms. The steady clock keeps the
    // limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
    std::vector<std::uint8_t> bytes;
    for (;;) {
        // Every try gets a fresh transaction, so the failure examined below belongs to this
        // attempt alone.
        auto bus = NewTransaction(context);
        transaction::SmbusCheck check;
        if (transaction::ReadSmbus(bus, request.device, RegisterOf(request), ValueLength(request),
                                   ShapeOf(request), bytes, check)) {
            break;
        }
        // A failed check is reported at once and not retried: only a refused address is taken as a
        // sign of a busy device.
        if (check.kind != transaction::SmbusCheck::Kind::None) {
            return ReportCheck(context, kCommand, check, "read back");
        }
        const transaction::StepFailure& failure = bus.Failure();
        // A refusal after the address was accepted is a real failure, not a write cycle in
        // progress, so both conditions are needed.
        const bool busy = failure.refused && failure.AtAddress();
        // The order counts: the bus is released only when another try is really due, and a failed
        // release ends the loop too. As the deadline is looked at after an attempt, the value is
        // asked for at least once, and the last attempt may run past the limit.
        if (bus.WasInterrupted() || !busy || std::chrono::steady_clock::now() >= deadline ||
            !bus.Release()) {
            return Abandon(context, bus, kCommand, "read back");
        }
    }
    // Compares length as well as content, so a shorter reply than what was written is a mismatch.
    const bool matched = bytes == written;
    const bool block = IsBlock(request);
    // Stored before the mismatch is handled, so the JSON shows what was read in that case too,
    // with "matched" false.
    if (result != nullptr) {
        (*result)["readBack"] = bytes;
        if (!block) {
            (*result)["readBackValue"] = ValueOf(request, bytes);
        }
        (*result)["matched"] = matched;
    }
    // Taken from the bytes sent, not from the request: after a masked write this is the merged
    // value.
    const std::string wrote =
        block ? FormatBytes(written) : FormatValue(ValueOf(request, written), request.word);
    // The write itself went through, but a difference still ends in a failing exit code, with both
    // values on the error output.
    if (!matched) {
        const std::string read =
            block ? FormatBytes(bytes) : FormatValue(ValueOf(request, bytes), request.word);
        ErrorLine(context) << kCommand << ": data mismatch - wrote " << wrote << ", read back "
                           << read << '\n';
        return kExitBusFailure;
    }
    context.out << "Value " << wrote << " written, readback matched\n";
    return kExitOk;
}

// -m: the register's present value, so that the bits outside the mask stay as they are.
std::optional<std::uint16_t> ReadForMask(const CommandContext& context, const SetRequest& request,
                                         int& status) {
    // This read is finished as a transaction of its own before the write begins, so the register
    // could change in between if something else drives the device.
    auto bus = NewTransaction(context);
    std::vector<std::uint8_t> bytes;
    transaction::SmbusCheck check;
    constexpr std::string_view kWhere = "read before the masked write";
    // Uses the register directly instead of RegisterOf, as a mask implies the register mode. The
    // length follows the mode: one byte for b, two for w.
    if (!transaction::ReadSmbus(bus, request.device, request.reg, ValueLength(request),
                                ShapeOf(request), bytes, check)) {
        // The status is set on this path only; the caller reads it when no value comes back. A
        // failed check and a failed bus step have different reports, and the check is looked at
        // first.
        status = check.kind != transaction::SmbusCheck::Kind::None
                     ? ReportCheck(context, kCommand, check, kWhere)
                     : Abandon(context, bus, kCommand, kWhere);
        return std::nullopt;
    }
    return ValueOf(request, bytes);
}

}  // namespace

int Run(const CommandContext& context, const SetRequest& request) {
    // Null when no JSON report is wanted, so each later use has to test it.
    nlohmann::json* result = context.json != nullptr ? &context.json->Result() : nullptr;
    std::uint16_t value = request.value;
    if (request.mask) {
        int status = kExitOk;
        const auto old = ReadForMask(context, request, status);
        // Without the old value the other bits cannot be kept, so the command ends here and
        // nothing is written.
        if (!old) {
            return status;
        }
        // Takes the masked bits from the new value and the others from the old: with value 0xff,
        // mask 0x0f and old 0x30, 0x0f | 0x30 gives 0x3f. Value bits outside the mask are ignored.
        value = static_cast<std::uint16_t>((value & *request.mask) | (*old & ~*request.mask));
        if (result != nullptr) {
            (*result)["before"] = *old;
        }
    }
    // One set of bytes serves both the write and the later comparison, so the read-back is checked
    // against what was actually sent.
    const std::vector<std::uint8_t> bytes = ValueBytes(request, value);
    if (result != nullptr) {
        (*result)["written"] = bytes;
        if (!IsBlock(request)) {
            (*result)["value"] = value;
        }
    }
    auto bus = NewTransaction(context);
    // A send byte has no register: its one data byte is the number typed as REG, which the parser
    // stored in the value.
    const auto command =
        request.mode == SetMode::SendByte ? std::nullopt : std::optional(request.reg);
    if (!transaction::WriteSmbus(bus, request.device, command, bytes, ShapeOf(request))) {
        return Abandon(context, bus, kCommand);
    }
    // Without -r a successful write prints nothing here; the exit code tells the result.
    return request.readBack ? ReadBack(context, request, bytes, result) : kExitOk;
}

namespace {

constexpr unsigned kMaxByte = std::numeric_limits<std::uint8_t>::max();
constexpr unsigned kMaxWord = std::numeric_limits<std::uint16_t>::max();
constexpr char kUsage[] = "set ADDR [REG] VALUE... [MODE]";

// Parses with the widest limit first and compares afterwards, so that a number that is merely too
// big gets its own message: 300 in mode b is read as 300, exceeds 255 and is called too large, not
// malformed.
unsigned ParseValue(const std::string& text, unsigned max, const std::string& tooLarge) {
    auto value = ParseNumber(text, std::numeric_limits<unsigned>::max());
    if (!value) {
        throw UsageError("set: bad value '" + text + "' (" +
                         NumberProblem(text, "0x-hex or decimal") + ")");
    }
    if (*value > max) {
        throw UsageError("set: value '" + text + "' is too large " + tooLarge);
    }
    return *value;
}

// A MODE word as i2cset's last operand: a letter, perhaps followed by p. Values are numbers.
bool IsMode(const std::string& word) {
    // Any letter passes, known or not, so that a wrong one is refused by ParseMode as a mode and
    // not as a bad value. The cast is needed because isalpha is undefined for negative char
    // values.
    return (word.size() == 1 || (word.size() == 2 && word[1] == 'p')) &&
           std::isalpha(static_cast<unsigned char>(word[0]));
}

void ParseValues(std::span<const std::string> operands, SetRequest& request) {
    const std::size_t values = operands.size();
    // Checked before any value is parsed, so an overlong list is reported by its count even if it
    // also has a bad number.
    if (values > kMaxBlockLength) {
        throw UsageError("set: a block takes at most 32 values, got " + std::to_string(values));
    }
    for (const std::string& operand : operands) {
        request.block.push_back(static_cast<std::uint8_t>(
            ParseValue(operand, kMaxByte, "for a block (bytes, at most 0xff)")));
    }
}

SetRequest ParseSet(const CommandWords& words) {
    // The upper limit is ADDR, REG, 32 values and MODE: 1 + 1 + 32 + 1 = 35. Thirty-three values
    // without a mode pass this count and are refused further down.
    CheckCount("set", words, 2, 3 + kMaxBlockLength, kUsage);
    SetRequest request;
    request.device = ParseAddressOperand("set", words);
    request.readBack = words.Has('r');
    std::vector<std::string> operands(words.operands.begin() + 1, words.operands.end());
    ModeWord mode{'b', false};
    // A mode is looked for only when something stands between it and the address. In "0x50 c" the
    // c is therefore read as a number and refused.
    const bool modeGiven = operands.size() >= 2 && IsMode(operands.back());
    if (modeGiven) {
        // The second list names the modes that may carry a p; i is missing from it, since an i2c
        // block write has no PEC.
        mode = ParseMode("set", operands.back(), "cbwis", "cbws",
                         "c REG alone, b byte, w word, s SMBus block, i I2C block");
        operands.pop_back();
    }
    request.pec = mode.pec;
    CheckPecAddress("set", request.device, request.pec);
    if (mode.letter == 'c' && operands.size() > 1) {
        throw UsageError("set: mode c writes REG alone and takes no VALUE");
    }
    // Reached by ADDR REG without a mode or by mode c. An explicit b, w, s or i with no value is
    // refused instead of quietly becoming a send byte.
    if (operands.size() == 1) {
        if (modeGiven && mode.letter != 'c') {
            throw UsageError(std::string("set: mode ") + mode.letter + " needs a VALUE (" + kUsage +
                             ")");
        }
        // i2cset's short write: no value, REG goes alone (send byte).
        request.mode = SetMode::SendByte;
        // The lone number is kept in the value, not in reg, so the sending, printing and read-back
        // code can treat it as ordinary data.
        request.value = static_cast<std::uint16_t>(
            ParseValue(operands[0], kMaxByte, "for a send byte (at most 0xff)"));
    } else {
        request.reg = ParseRegister("set", "register", operands[0]);
        // At least two operands are left in this branch, so there is a first value to index below.
        const std::span<const std::string> values = std::span(operands).subspan(1);
        if (mode.letter == 'i' || mode.letter == 's') {
            request.mode = mode.letter == 'i' ? SetMode::Block : SetMode::SmbusBlock;
            ParseValues(values, request);
        } else {
            if (values.size() > 1) {
                throw UsageError("set: " + std::to_string(values.size()) +
                                 " values need mode i or s (a block write)");
            }
            request.word = mode.letter == 'w';
            request.value = static_cast<std::uint16_t>(
                ParseValue(values[0], request.word ? kMaxWord : kMaxByte,
                           request.word ? "for mode w (at most 0xffff)"
                                        : "for mode b (at most 0xff; w takes words)"));
        }
    }
    // Handled last, because the mode decides whether a mask is allowed and the width decides its
    // largest value.
    if (const auto mask = words.values.find('m'); mask != words.values.end()) {
        if (request.mode != SetMode::Register) {
            throw UsageError(std::string("set: -m goes with modes b and w only (") +
                             (request.mode == SetMode::SendByte ? "a send byte has no register"
                                                                : "a block is written whole") +
                             ")");
        }
        const std::string& text = mask->second;
        const unsigned max = request.word ? kMaxWord : kMaxByte;
        auto value = ParseNumber(text, max);
        // A mask of zero would select no bits and so change nothing; it is refused like a number
        // that does not fit. 0x100 is too wide for mode b but fine for w.
        if (!value || *value == 0) {
            throw UsageError(
                "set: bad MASK '" + text + "' (" +
                NumberProblem(text, request.word ? "0x0001 to 0xffff" : "0x01 to 0xff") + ")");
        }
        request.mask = static_cast<std::uint16_t>(*value);
    }
    return request;
}

ParsedCommand ParseSetWords(std::span<const std::string> words) {
    // The letter m is listed separately because it is followed by a value; ParseSetRequest names
    // it for the same reason, and the two have to agree.
    const CommandWords split = SplitCommandWords("set", words, kSetFlags, "m");
    return {ParseSet(split), split.Has('y')};
}

}  // namespace

ParsedCommand ParseSetRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber(kCommand, words, "m", ParseSetWords);
}

std::optional<Question> QuestionFor(const SetRequest& request) {
    return Question{SetPlan(request), true};
}

// Options come first, then the address, the operands and the mode. Whether -y was given is not
// part of the request, so it does not appear in the words.
std::vector<std::string> WordsOf(const SetRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    if (request.readBack) {
        words.emplace_back("-r");
    }
    if (request.mask) {
        words.emplace_back("-m");
        words.push_back(HexLiteralNumber(*request.mask));
    }
    words.push_back(HexLiteralNumber(request.device.value));
    const std::string pec = request.pec ? "p" : "";
    switch (request.mode) {
        case SetMode::SendByte:
            words.push_back(HexLiteralNumber(request.value));
            // The mode is written out although the parser could do without it, which also gives
            // the p for PEC a letter to follow.
            words.push_back("c" + pec);
            break;
        case SetMode::Block:
        case SetMode::SmbusBlock:
            words.push_back(HexLiteralByte(request.reg));
            for (std::uint8_t byte : request.block) {
                words.push_back(HexLiteralByte(byte));
            }
            // The p is added to s alone, as the parser would refuse it after i.
            words.emplace_back(request.mode == SetMode::Block ? "i" : "s" + pec);
            break;
        case SetMode::Register:
            words.push_back(HexLiteralByte(request.reg));
            words.push_back(HexLiteralNumber(request.value));
            // Even the default b is spelled out: a byte 0x42 for register 0x10 with PEC ends in
            // "bp".
            words.push_back((request.word ? "w" : "b") + pec);
            break;
    }
    return words;
}

// The help states the 100 ms limit and the 32-byte maximum as plain text, so it has to be kept in
// step with kBusyLimit and the block length check.
const CommandRegistration<SetRequest> kRegistration{{
    .entry =
        {
            .name = "set",
            .order = 60,
            .synopsis = "set [-y] [-a] [-r] [-m MASK] [-f] [--ten-bit] ADDR [REG] VALUE... [MODE]",
            .help = R"(write a register as i2cset does: start, address+W, REG, the
value, stop. MODE b (a byte, the default), w (a word 0..0xffff,
low byte first), s (an SMBus block write: the count of the
values, then every VALUE, 1..32 bytes) or i (an i2c block write
of every VALUE, 1..32 bytes, no count). Without VALUE (ADDR REG,
or mode c): REG alone after the address (send byte, i2cset's
short write). A p after c, b, w or s (bp, wp, ...) sends the PEC
byte after the data (SMBus packet error checking). -f is taken
as i2cset takes it and does nothing. -m MASK changes only the
bits set in MASK: the register is read first and its other bits
written back as they were (b and w). -r reads the value back and
compares ("Value 0x42 written, readback matched"; a mismatch is
exit 1). A device busy with the write (an eeprom's write cycle)
is asked again for up to 100 ms before the read-back.
  vorn-cli set -y 0x50 0x10 0x42       (eeprom: 0x42 at 0x10)
  vorn-cli set -y -r 0x68 0x08 0x5a    (rtc: RAM byte at 0x08)
  vorn-cli set -y 0x50 0x08 1 2 3 i    (eeprom: 3 bytes at 0x08)
  vorn-cli set -y -m 0x80 0x68 0 0x80  (rtc: stop the clock)
  vorn-cli set -y 0x48 0x00            (sensor: point at reg 0)
  vorn-cli set -y 0x48 0x03 0x0050 w   (sensor: limit 80.0 C,
                                        bytes 50 00: MSB first)
)",
            .parse = ParseSetRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
