// Step names and failure reasons, in the words vorn-cli and the Python module report them.
#include "transaction/StepWords.h"

#include "adapter/SearchReport.h"
#include "base/HexText.h"

namespace vorn::transaction {
namespace {

std::string CHexByte(std::uint8_t byte) {
    return "0x" + base::HexDigits(byte, 2);
}

std::string OfCount(const Step& step) {
    return std::to_string(step.index + 1) + " of " + std::to_string(step.count);
}

std::string CHex3(std::uint16_t value) {
    return "0x" + base::HexDigits(value, 3);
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
            return "address " + CHexByte(static_cast<std::uint8_t>(step.device)) + " (" +
                   Direction(step) + ", byte " + CHexByte(step.byte) + ")";
        case StepKind::TenBitAddressByte:
            return "10-bit address " + CHex3(step.device) + " (" +
                   (step.count == 2 && step.index == 1 ? "low byte"
                                                       : Direction(step) + ", first byte") +
                   " " + CHexByte(step.byte) + ")";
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

std::string DescribeStepFailure(const StepFailure& failure) {
    if (failure.held) {
        return std::string(kBusHeldText);
    }
    const std::string why = failure.refused ? "not acknowledged (status " +
                                                  CHexByte(ReplyStatus(failure.exchange)) + ")"
                                            : DescribeFailure(failure.exchange);
    return DescribeStep(failure.step) + ": " + why;
}

std::string DescribeCut(const Step& step) {
    return "the write message was cut short at " + DescribeStep(step) +
           ": it and the bytes after it were not sent, and no stop followed";
}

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
    if (StartFoundBusHeld(exchange)) {
        return "the bus is held by a device (status " + CHexByte(ReplyStatus(exchange)) + ")";
    }
    return "wrong status " + CHexByte(ReplyStatus(exchange));
}

}  // namespace vorn::transaction
