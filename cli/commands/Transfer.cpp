// transfer: the messages as one transfer, each read message's bytes on a line of their own.
#include "cli/commands/Commands.h"
#include <algorithm>

#include "cli/CommandWords.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "transaction/Transfer.h"

namespace vorn::cli {
namespace {

constexpr char kCommand[] = "transfer";

std::string FormatReadLine(const std::vector<std::uint8_t>& bytes) {
    std::string line;
    for (std::uint8_t byte : bytes) {
        if (!line.empty()) {
            line += ' ';
        }
        line += CHexByte(byte);
    }
    return line;
}

}  // namespace

// Prints one line per read message. Stops at the first failure, sends a stop to release the
// bus and names the message and byte on err (exit 1).
int Run(const CommandContext& context, const TransferRequest& request) {
    const std::vector<TransferMessage>& messages = request.messages;
    auto bus = NewTransaction(context);
    const std::vector<transaction::Message> plain(messages.begin(), messages.end());
    const transaction::TransferResult result = transaction::Transfer(bus, plain);
    for (const auto& bytes : result.reads) {
        context.out << FormatReadLine(bytes) << '\n';
    }
    if (result.ok) {
        return kExitOk;
    }
    if (!result.failedMessage) {
        return Abandon(context, bus, kCommand);
    }
    const std::size_t index = *result.failedMessage;
    return Abandon(context, bus, kCommand,
                   "message " + std::to_string(index + 1) + " (" + messages[index].text + ")");
}

extern const CommandEntry kTransferEntry{
    .name = "transfer",
    .synopsis = "transfer [--ten-bit] MSG...",
    .help = R"(messages as i2ctransfer takes them, carried out as one
transfer with repeated starts between messages:
  {r|w}LENGTH[@ADDRESS] [DATA...]
LENGTH 1..255 (a write of length 0 sends the address only),
ADDRESS 7-bit 0x00..0x7f, with --ten-bit 10-bit 0x000..0x3ff
(later messages may omit it and keep the previous one), DATA
0x00..0xff or 0..255. Prints one line per read message. The
last byte of each read is not acknowledged. -y and -a are
taken as i2ctransfer takes them; transfer asks nothing.
  vorn-cli transfer w2@0x50 0x00 0x10   (eeprom: write 0x10 at 0)
  vorn-cli transfer w1@0x50 0x00 r8     (eeprom: read 8 from 0)
  vorn-cli transfer w1@0x68 0x00 r7     (rtc: read the clock)
  vorn-cli transfer r2@0x48             (temperature sensor)
)",
    .parse = ParseTransferRequest,
};

// transfer takes i2ctransfer's -y and -a: it asks nothing, and its range is 0x00..0x7f anyway.
ParsedCommand ParseTransferRequest(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords("transfer", words, "ya");
    return {TransferRequest{ParseTransferMessages(split.operands, split.tenBit)}};
}

bool TransferRequest::operator==(const TransferRequest& other) const {
    return std::equal(messages.begin(), messages.end(), other.messages.begin(),
                      other.messages.end(), [](const auto& a, const auto& b) {
                          return static_cast<const transaction::Message&>(a) ==
                                 static_cast<const transaction::Message&>(b);
                      });
}

std::optional<Question> QuestionFor(const TransferRequest&) {
    return std::nullopt;
}

std::vector<std::string> WordsOf(const TransferRequest& request) {
    std::vector<std::string> words;
    if (!request.messages.empty() && request.messages.front().address.tenBit) {
        words.emplace_back("--ten-bit");
    }
    for (const TransferMessage& message : request.messages) {
        words.push_back((message.read ? "r" : "w") + std::to_string(message.length) + "@" +
                        CHexNumber(message.address.value));
        for (const std::uint8_t byte : message.data) {
            words.push_back(CHexByte(byte));
        }
    }
    return words;
}

}  // namespace vorn::cli
