// vorn-cli's transactions: its signal as their interrupt, a failure reported once.
#include "cli/BusSteps.h"

#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {

transaction::BusTransaction NewTransaction(const CommandContext& context) {
    return transaction::BusTransaction(
        context.bus,
        [&context] {
            if (DeviceGone(context)) {
                return transaction::kEndNow;  // nothing is there to finish a message on
            }
            // A first signal, or output that can no longer be written, lets a write message
            // finish first.
            return EndRequests(context);
        },
        context.exchanged);
}

bool DeviceGone(const CommandContext& context) {
    return context.bus.LastExchange().sysError != 0;
}

int Abandon(const CommandContext& context, transaction::BusTransaction& bus,
            std::string_view command, std::string_view where) {
    if (!bus.WasInterrupted()) {
        ErrorLine(context) << command << ": ";
        if (!where.empty()) {
            context.err << where << ": ";
        }
        context.err << DescribeStepFailure(bus.Failure()) << '\n';
    } else if (DeviceGone(context) && context.pendingSignal() == 0) {
        // An earlier transaction of the command met the vanished device; this one sent nothing.
        ErrorLine(context) << command << ": " << DescribeFailure(context.bus.LastExchange())
                           << '\n';
    }
    if (DeviceGone(context)) {
        return kExitBusFailure;  // no stop: nothing is there to take it
    }
    if (const auto& cut = bus.CutShort()) {
        ErrorLine(context) << command << ": second signal: " << transaction::DescribeCut(*cut)
                           << '\n';
    }
    if (!bus.Release()) {
        ErrorLine(context) << command << ": stop (to release the bus): "
                           << DescribeFailure(context.bus.LastExchange()) << '\n';
    }
    const int signal = bus.WasInterrupted() ? context.pendingSignal() : 0;
    return signal != 0 ? kExitSignalBase + signal : kExitBusFailure;
}

std::string DescribeCheck(const transaction::SmbusCheck& check) {
    using Kind = transaction::SmbusCheck::Kind;
    switch (check.kind) {
        case Kind::PecMismatch:
            return "PEC mismatch (read " + HexLiteralByte(check.got) + ", expected " +
                   HexLiteralByte(check.expected) + ")";
        case Kind::BlockCount:
            return "block count " + HexLiteralByte(check.got) + " is not 1 to " +
                   std::to_string(transaction::kSmbusBlockMax);
        case Kind::None:
            break;
    }
    return "ok";
}

int ReportCheck(const CommandContext& context, std::string_view command,
                const transaction::SmbusCheck& check, std::string_view where) {
    ErrorLine(context) << command << ": ";
    if (!where.empty()) {
        context.err << where << ": ";
    }
    context.err << DescribeCheck(check) << '\n';
    return kExitBusFailure;
}

}  // namespace vorn::cli
