// transfer: the messages as one transfer, each read message's bytes on a line of their own.
#include "cli/TransferCommand.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "transaction/Transfer.h"

namespace vorn::cli {
namespace {

// Runs the parsed messages as a single transfer, prints one line per read result and hands a
// failure to Abandon for the exit status. When the result names a failed message, its position and
// typed text go with the report.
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

int RunTransfer(const CommandContext& context, std::span<const TransferMessage> messages) {
    auto bus = NewTransaction(context);
    // Copies only the Message part of each element. The order stays the same, so an index in the
    // result also fits messages.
    const std::vector<transaction::Message> plain(messages.begin(), messages.end());
    const transaction::TransferResult result = transaction::Transfer(bus, plain);
    // Printed before ok is looked at, so the reads that the result holds are shown even when the
    // transfer failed.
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
    // Counted from 1 for the user: index 0 becomes "message 1 (w2@0x50)".
    return Abandon(context, bus, kCommand,
                   "message " + std::to_string(index + 1) + " (" + messages[index].text + ")");
}

}  // namespace vorn::cli
