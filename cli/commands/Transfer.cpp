// transfer: the messages as one transfer, each read message's bytes on a line of their own.
#include "cli/commands/Transfer.h"
#include <algorithm>
#include "cli/commands/Commands.h"

#include "cli/CommandWords.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BusNumber.h"
#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/JsonReport.h"
#include "transaction/SmbusOps.h"
#include "transaction/Transfer.h"

namespace vorn::cli {
namespace {

// Turns a command line of i2c messages into one bus transfer and reports what came back.
// ParseTransferRequest builds a TransferRequest from the words, QuestionFor describes it for the
// user before anything is sent, and Run hands it to RunMessages, which carries it out and prints
// read lines, verbose lines or JSON. WordsOf goes the other way and writes a request as words that
// parse back to an equal one. The question and the -v output share DescribeMessage, and the errors
// number messages through the same MessageName, so an index means the same message in all of them.
constexpr char kCommand[] = "transfer";

// The separator goes in before each byte except the first, so 0x00 and 0x10 give "0x00 0x10" with
// no trailing space. No bytes give an empty string.
std::string FormatReadLine(const std::vector<std::uint8_t>& bytes) {
    std::string line;
    for (std::uint8_t byte : bytes) {
        if (!line.empty()) {
            line += ' ';
        }
        line += HexLiteralByte(byte);
    }
    return line;
}

// "msg 0": a message as the question, -v, the errors and the JSON (failedMessage) number it,
// from 0 as i2ctransfer does.
std::string MessageName(std::size_t index) {
    return "msg " + std::to_string(index);
}

// "msg 0: addr 0x50, write, len 2, buf 0x00 0x10", as the question shows a message. Given the
// bytes a read brought, the read is shown with them (its length then the count read), as -v
// shows it after the transfer.
std::string DescribeMessage(std::size_t index, const TransferMessage& message,
                            const std::vector<std::uint8_t>* bytesRead = nullptr) {
    // The index is the message's place in the whole request, with writes and reads counted
    // together.
    std::string text = MessageName(index) + ": addr " + FormatAddress(message.address) +
                       (message.read ? ", read" : ", write") + ", len ";
    if (bytesRead != nullptr) {
        text += std::to_string(bytesRead->size());
    } else {
        // i2ctransfer's words for a length the device gives
        text += message.lengthFromDevice ? "TBD" : std::to_string(message.length);
    }
    // Both choices are existing vectors, so the reference binds to one of them without a copy. A
    // write shows its own data even if bytesRead were given.
    const std::vector<std::uint8_t>& bytes = message.read && bytesRead ? *bytesRead : message.data;
    if (!bytes.empty()) {
        text += ", buf " + FormatReadLine(bytes);
    }
    return text;
}

// -v as i2ctransfer prints it: after the transfer, on standard output, every message carried
// out (the reads with their bytes) in place of the read lines. A message that failed is not
// shown, nor any after it.
void PrintCarriedOut(std::ostream& out, std::span<const TransferMessage> messages,
                     const transaction::TransferResult& result) {
    // The index of the failed message is also the number of messages before it: with failedMessage
    // 2, messages 0 and 1 are shown.
    const std::size_t carriedOut = result.failedMessage.value_or(messages.size());
    // result.reads has entries for read messages only, so it needs an index of its own. For write,
    // read, write, read, message 1 takes reads[0] and message 3 takes reads[1].
    std::size_t nextRead = 0;
    for (std::size_t i = 0; i < carriedOut; ++i) {
        const TransferMessage& message = messages[i];
        // nextRead moves on only when a read takes an entry. A null pointer makes DescribeMessage
        // fall back to the message's planned length and data.
        const std::vector<std::uint8_t>* bytes =
            message.read && nextRead < result.reads.size() ? &result.reads[nextRead++] : nullptr;
        out << DescribeMessage(i, message, bytes) << '\n';
    }
}

// Lists the messages as requested, whether or not they were carried out; failedMessage tells how
// far the transfer got. A length the device gives is null here, and so is failedMessage when no
// message is to blame.
void FillJson(nlohmann::json& result, std::span<const TransferMessage> messages,
              const transaction::TransferResult& outcome) {
    nlohmann::json list = nlohmann::json::array();
    for (const TransferMessage& message : messages) {
        list.push_back({{"read", message.read},
                        {"address", message.address.value},
                        {"tenBit", message.address.tenBit},
                        {"length", message.lengthFromDevice ? nlohmann::json(nullptr)
                                                            : nlohmann::json(message.length)},
                        {"data", message.data}});
    }
    result["messages"] = std::move(list);
    result["reads"] = outcome.reads;
    result["failedMessage"] =
        outcome.failedMessage ? nlohmann::json(*outcome.failedMessage) : nlohmann::json(nullptr);
}

// Prints one line per read message (-v: one per message). Stops at the first failure, sends a stop
// to release the bus and names the message and byte on err (exit 1).
int RunMessages(const CommandContext& context, std::span<const TransferMessage> messages,
                bool verbose) {
    auto bus = NewTransaction(context);
    // Copying into a vector of the base type keeps only the transaction::Message part of each
    // element. The typed text is lost in the copy, so the error below takes it from messages.
    const std::vector<transaction::Message> plain(messages.begin(), messages.end());
    const transaction::TransferResult result = transaction::Transfer(bus, plain);
    // Filled before the outcome is examined, so a failed transfer also leaves its reads and
    // failedMessage in the JSON.
    if (context.json != nullptr) {
        FillJson(context.json->Result(), messages, result);
    }
    if (verbose) {
        PrintCarriedOut(context.out, messages, result);
    } else {
        // Reads that arrived before a failure are still printed, ahead of the error.
        for (const auto& bytes : result.reads) {
            context.out << FormatReadLine(bytes) << '\n';
        }
    }
    if (result.ok) {
        return kExitOk;
    }
    // A failure tied to no message has no index to name, and failedMessage must not be
    // dereferenced below this point without a value.
    if (!result.failedMessage) {
        return Abandon(context, bus, kCommand);
    }
    const std::size_t index = *result.failedMessage;
    const std::string where = MessageName(index) + " (" + messages[index].text + ")";
    // The device answered, but with a count outside the block limits, so the error quotes that
    // count. This branch writes its own error line, then releases the bus itself instead of going
    // through Abandon.
    if (result.badLength) {
        ErrorLine(context) << kCommand << ": " << where << ": the device's count "
                           << HexLiteralByte(*result.badLength) << " is not 1 to "
                           << transaction::kSmbusBlockMax << '\n';
        bus.Release();
        return kExitBusFailure;
    }
    return Abandon(context, bus, kCommand, where);
}

}  // namespace

namespace {

ParsedCommand ParseTransferWords(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords(kCommand, words, "yavfb");
    // The range must be settled before the operands are parsed, because addresses are checked
    // against it. --ten-bit wins over -a when both are given.
    const AddressRange range = split.tenBit     ? AddressRange::TenBit
                               : split.Has('a') ? AddressRange::Full7
                                                : AddressRange::Common;
    // Only v and y are passed on; f and b are accepted in the option list above and have no effect
    // here.
    return {TransferRequest{ParseTransferMessages(split.operands, range), split.Has('v')},
            split.Has('y')};
}

}  // namespace

ParsedCommand ParseTransferRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber(kCommand, words, "", ParseTransferWords);
}

// Requests of different lengths compare unequal, since std::equal is given both ends. The casts
// compare the base part alone, so "w2@0x50 0x00+" equals "w2@0x50 0x00 0x01" though the typed text
// differs.
bool TransferRequest::operator==(const TransferRequest& other) const {
    return verbose == other.verbose &&
           std::equal(messages.begin(), messages.end(), other.messages.begin(),
                      other.messages.end(), [](const auto& a, const auto& b) {
                          return static_cast<const transaction::Message&>(a) ==
                                 static_cast<const transaction::Message&>(b);
                      });
}

std::optional<Question> QuestionFor(const TransferRequest& request) {
    std::string plan = "I will send the following messages to the adapter's bus:";
    // No read bytes exist yet, so a read shows its requested length, or TBD when the device will
    // give it.
    for (std::size_t i = 0; i < request.messages.size(); ++i) {
        plan += "\n" + DescribeMessage(i, request.messages[i]);
    }
    return Question{plan, true};
}

int Run(const CommandContext& context, const TransferRequest& request) {
    return RunMessages(context, request.messages, request.verbose);
}

// Leaves out -y, which belongs to the invocation and not to the request.
std::vector<std::string> WordsOf(const TransferRequest& request) {
    std::vector<std::string> words;
    if (request.verbose) {
        words.emplace_back("-v");
    }
    // One option governs the addresses of the whole command, so the first message decides for all.
    // The check for an empty list must come first, as front() needs an element.
    if (!request.messages.empty() && request.messages.front().address.tenBit) {
        words.emplace_back("--ten-bit");
    } else {
        // The request does not record whether -a was typed. Adding it each time keeps addresses
        // such as 0x03, outside the common range, from being refused when the words are parsed
        // again.
        words.emplace_back("-a");
    }
    // Each message gets its address and each data byte a word of its own, so nothing depends on an
    // inherited address or a fill suffix. A two-byte write becomes one word starting "w2@" and two
    // data words.
    for (const TransferMessage& message : request.messages) {
        const std::string length = message.lengthFromDevice ? "?" : std::to_string(message.length);
        words.push_back((message.read ? "r" : "w") + length + "@" +
                        HexLiteralNumber(message.address.value));
        for (const std::uint8_t byte : message.data) {
            words.push_back(HexLiteralByte(byte));
        }
    }
    return words;
}

// Ties the four steps of the command to its name. The option letters and ranges in the help text
// repeat what ParseTransferWords accepts, so a change to one needs the other changed too.
const CommandRegistration<TransferRequest> kRegistration{{
    .entry =
        {
            .name = "transfer",
            .order = 30,
            .synopsis = "transfer [-y] [-a] [-v] [-f] [-b] [--ten-bit] MSG...",
            .help = R"(messages as i2ctransfer takes them, carried out as one
transfer with repeated starts between messages:
  {r|w}LENGTH[@ADDRESS] [DATA...]
LENGTH 1..255 (a write of length 0 sends the address only); a
read's LENGTH ? takes the length from the device: its first byte
says how many (1..32) follow, and is printed with them. ADDRESS
7-bit 0x08..0x77 (-a allows 0x00..0x7f), with --ten-bit 10-bit
0x000..0x3ff; later messages may omit it and keep the previous
one. DATA 0x00..0xff or 0..255; a byte with a suffix fills the
rest of the message from it: = the same value, + counting up,
- counting down, p i2ctransfer's pseudo-random sequence with it
as seed (0p: 0x00 0x50 0xb0 ...). Prints one line per read
message; the last byte of each read is not acknowledged. Asks
"Continue? [y/N]" about the messages first (msg 0, msg 1, ...,
as the errors and --json number them too); -y skips the
question, and without a terminal and without -y nothing is sent
(exit 2). -v prints every message carried out, after the
transfer and in place of the read lines, as i2ctransfer -v
does (msg 1: addr 0x50, read, len 8, buf 0x00 ...). -f and -b
are taken as i2ctransfer takes them and do nothing: there is
no kernel driver to force aside and no bus number to give.
  vorn-cli transfer -y w2@0x50 0x00 0x10  (eeprom: 0x10 at 0)
  vorn-cli transfer -y w9@0x50 0x08 0x00+ (eeprom: page 0x08
                                           gets 00 01 .. 07)
  vorn-cli transfer -y w1@0x50 0x00 r8    (eeprom: read 8)
  vorn-cli transfer -y w1@0x68 0x00 r7    (rtc: the clock)
  vorn-cli transfer -y r2@0x48            (temperature)
)",
            .parse = ParseTransferRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
