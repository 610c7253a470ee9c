// Step names and failure reasons as vorn-cli words them.
#include "cli/BusSteps.h"

#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

using transaction::Step;
using transaction::StepKind;

std::string OfCount(const Step& step) {
    return std::to_string(step.index + 1) + " of " + std::to_string(step.count);
}

// Register reads and writes number their bytes only when there are several.
std::string Numbered(const char* what, const Step& step) {
    return step.count == 1 ? std::string(what) : std::string(what) + " " + OfCount(step);
}

}  // namespace

transaction::BusTransaction NewTransaction(const CommandContext& context) {
    return transaction::BusTransaction(
        context.bus, [&context] { return MustStop(context) || DeviceGone(context); },
        context.exchanged);
}

bool DeviceGone(const CommandContext& context) {
    return context.bus.LastExchange().sysError != 0;
}

std::string DescribeStep(const Step& step) {
    switch (step.kind) {
        case StepKind::Start:
            return "start";
        case StepKind::RepeatedStart:
            return "repeated start";
        case StepKind::AddressByte:
            return "address byte " + CHexByte(step.byte);
        case StepKind::TenBitAddressByte:
            return "10-bit address byte " + CHexByte(step.byte);
        case StepKind::Register:
            return "register " + CHexByte(step.byte);
        case StepKind::Data:
            return Numbered("data byte", step) + " (" + CHexByte(step.byte) + ")";
        case StepKind::Read:
            return Numbered("read", step);
        case StepKind::MessageWrite:
            return "data byte " + OfCount(step) + " (" + CHexByte(step.byte) + ")";
        case StepKind::MessageRead:
            return "data byte " + OfCount(step);
        case StepKind::Stop:
            break;
    }
    return "stop";
}

std::string DescribeStepFailure(const transaction::StepFailure& failure) {
    const std::string why =
        failure.refused
            ? "not acknowledged (status " + CHexByte(transaction::ReplyStatus(failure.exchange)) + ")"
            : DescribeFailure(failure.exchange);
    return DescribeStep(failure.step) + ": " + why;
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
    if (!bus.Release()) {
        ErrorLine(context) << command << ": stop (to release the bus): "
                           << DescribeFailure(context.bus.LastExchange()) << '\n';
    }
    const int signal = bus.WasInterrupted() ? context.pendingSignal() : 0;
    return signal != 0 ? kExitSignalBase + signal : kExitBusFailure;
}

}  // namespace vorn::cli
