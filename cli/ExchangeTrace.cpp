// Trace lines, worded as raw words its operations and their failures.
#include "cli/ExchangeTrace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "cli/Formatting.h"
#include "transaction/StepFailure.h"

namespace vorn::cli {
namespace {

// "a2 01 -> 5a b2", the widest exchange, keeps the time column in line.
constexpr int kExchangeColumn = 14;

}  // namespace

// The second command byte is looked at only for writes and reads: there it is the byte sent, or
// the acknowledge choice, where any value but kAck reads as read-nack.
std::string OperationName(const ExchangeRecord& exchange) {
    const std::uint8_t argument = exchange.command[1];
    switch (exchange.command[0]) {
        case protocol::kCmdStart:
            return "start";
        case protocol::kCmdWrite:
            return "write " + HexByte(argument);
        case protocol::kCmdRead:
            return argument == protocol::kAck ? "read-ack" : "read-nack";
        case protocol::kCmdStop:
            return "stop";
        case protocol::kCmdReset:
            return "reset";
        default:
            return "command " + HexByte(exchange.command[0]);
    }
}

std::string ReceivedText(const ExchangeRecord& exchange) {
    // The count is held within 0..replyLength, so a negative one prints as none and the loop below
    // never goes past the reply's expected length.
    const int shown = std::clamp(exchange.received, 0, exchange.replyLength);
    if (shown == 0) {
        return "none";
    }
    std::string text;
    for (int i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : " ") + HexByte(exchange.reply[i]);
    }
    return text;
}

// The order of the tests matters: success comes first, then the one failure that has its own
// wording here, and DescribeFailure takes all that remains, including a write whose reply came
// back incomplete.
std::string Verdict(const ExchangeRecord& exchange) {
    const bool read = exchange.command[0] == protocol::kCmdRead;
    if (exchange.succeeded) {
        // A read's reply carries the data byte first and the status after it, so "5a b2" gives the
        // verdict "5a".
        return read ? HexByte(exchange.reply[0]) : "ok";
    }
    // A written byte answered in full with another status: the device did not acknowledge it.
    if (exchange.command[0] == protocol::kCmdWrite && transaction::GotCompleteReply(exchange)) {
        return "not acknowledged (status " + HexLiteralByte(transaction::ReplyStatus(exchange)) +
               ")";
    }
    return DescribeFailure(exchange);
}

std::string TraceLine(const ExchangeRecord& exchange) {
    const std::string sent = HexByte(exchange.command[0]) + " " + HexByte(exchange.command[1]);
    const double ms = std::chrono::duration<double, std::milli>(exchange.elapsed).count();
    char line[256];
    // The left column is padded to 14: "a1 a0 -> b1" has 11 characters and gets three spaces, then
    // %5.1f sets 0.6 as "  0.6". The temporary strings behind c_str() live until the call returns.
    // A line longer than the buffer is cut at 255 characters and still terminated.
    std::snprintf(line, sizeof line, "%-*s%5.1f ms  %s: %s%s", kExchangeColumn,
                  (sent + " -> " + ReceivedText(exchange)).c_str(), ms,
                  OperationName(exchange).c_str(), Verdict(exchange).c_str(),
                  exchange.settled ? " (line settled first)" : "");
    return line;
}

}  // namespace vorn::cli
