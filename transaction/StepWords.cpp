// Step names and failure reasons, in the words vorn-cli and the Python module report them.
#include "transaction/StepWords.h"

#include "adapter/SearchReport.h"
#include "base/HexText.h"

namespace vorn::transaction {
namespace {

std::string OfCount(const Step& step) {
    // Steps count from 0, the words from 1: index 1 with count 3 reads "2 of 3".
    return std::to_string(step.index + 1) + " of " + std::to_string(step.count);
}

// An address byte's read/write bit.
std::string Direction(const Step& step) {
    return (step.byte & 1) != 0 ? "read" : "write";
}

// Register reads and writes number their bytes only when there are several.
std::string Numbered(const char* what, const Step& step) {
    return step.count == 1 ? std::string(what) : std::string(what) + " " + OfCount(step);
}

}  // namespace

std::string DescribeStep(const Step& step) {
    switch (step.kind) {
        case StepKind::Start:
            return "start";
        case StepKind::RepeatedStart:
            return "repeated start";
        case StepKind::AddressByte:
            // The device address and the byte on the wire are both shown, since they differ: 0x51
            // read goes out as 0xa3, the address moved up one bit with the read bit below it.
            return "address " + base::HexLiteral(static_cast<std::uint8_t>(step.device), 2) + " (" +
                   Direction(step) + ", byte " + base::HexLiteral(step.byte, 2) + ")";
        case StepKind::TenBitAddressByte:
            // Only the first byte has a direction bit. The low byte is all address, so for 0x2a5
            // the set lowest bit of 0xa5 must not be worded as a read.
            return "10-bit address " + base::HexLiteral(step.device, 3) + " (" +
                   (step.count == 2 && step.index == 1 ? "low byte"
                                                       : Direction(step) + ", first byte") +
                   " " + base::HexLiteral(step.byte, 2) + ")";
        case StepKind::Register:
            return "register " + base::HexLiteral(step.byte, 2);
        case StepKind::Data:
            return Numbered("data byte", step) + " (" + base::HexLiteral(step.byte, 2) + ")";
        case StepKind::Read:
            return Numbered("read", step);
        case StepKind::MessageWrite:
            // Unlike register data, a transfer's bytes are numbered even when there is just one:
            // "data byte 1 of 1".
            return "data byte " + OfCount(step) + " (" + base::HexLiteral(step.byte, 2) + ")";
        case StepKind::MessageRead:
            return "data byte " + OfCount(step);
        case StepKind::Stop:
            // Leaves the switch for the return below, so that every path gives a text.
            break;
    }
    return "stop";
}

std::string DescribeStepFailure(const StepFailure& failure) {
    if (failure.held) {
        return std::string(kBusHeldText);
    }
    const std::string why =
        failure.refused
            ? "not acknowledged (status " + base::HexLiteral(ReplyStatus(failure.exchange), 2) + ")"
            : DescribeFailure(failure.exchange);
    return DescribeStep(failure.step) + ": " + why;
}

std::string DescribeCut(const Step& step) {
    return "the write message was cut short at " + DescribeStep(step) +
           ": it and the bytes after it were not sent, and no stop followed";
}

// The order of the tests matters. A vanished device comes before plain silence, and a stale reply
// before an incomplete one, because GotCompleteReply turns down both. Past these the reply is
// complete, so its status byte can be read.
std::string DescribeFailure(const ExchangeRecord& exchange) {
    if (std::string gone = DeviceGoneText(exchange); !gone.empty()) {
        return gone;
    }
    if (exchange.received <= 0) {
        return "no reply";
    }
    if (exchange.stale) {
        return "reply not trusted (more bytes followed it)";
    }
    if (!GotCompleteReply(exchange)) {
        return "incomplete reply (" + std::to_string(exchange.received) + " of " +
               std::to_string(exchange.replyLength) + " bytes)";
    }
    // A single exchange that found the bus held, worded with its status; kBusHeldText is for a bus
    // that stayed held after the reset.
    if (StartFoundBusHeld(exchange)) {
        return "the bus is held by a device (status " + base::HexLiteral(ReplyStatus(exchange), 2) +
               ")";
    }
    return "wrong status " + base::HexLiteral(ReplyStatus(exchange), 2);
}

}  // namespace vorn::transaction
