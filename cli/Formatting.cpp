// Formatting helpers shared by the commands.
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr std::size_t kGridColumns = 16;
constexpr char kGridHeader[] = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
constexpr char kAbsentCell[] = "--";
constexpr char kNoReplyCell[] = "XX";
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr unsigned kNibbleBits = 4;
constexpr std::uint8_t kNibbleMask = 0x0F;
constexpr std::size_t kWordDigits = 4;

}  // namespace

std::string HexByte(std::uint8_t byte) {
    return {kHexDigits[byte >> kNibbleBits], kHexDigits[byte & kNibbleMask]};
}

std::string CHexByte(std::uint8_t byte) {
    return "0x" + HexByte(byte);
}

std::string CHex(unsigned value, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t i = digits; i > 0; --i, value >>= kNibbleBits) {
        text[i - 1] = kHexDigits[value & kNibbleMask];
    }
    return "0x" + text;
}

std::string CHexWord(std::uint16_t word) {
    return CHex(word, kWordDigits);
}

std::string EscapeBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (byte == '\\') {
            text += "\\\\";
        } else if (byte >= kFirstPrintable && byte <= kLastPrintable) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x" + HexByte(byte);
        }
    }
    return text;
}

bool GotCompleteReply(const ExchangeRecord& exchange) {
    return exchange.replyLength > 0 && exchange.GotFullReply();
}

std::uint8_t ReplyStatus(const ExchangeRecord& exchange) {
    return exchange.reply[exchange.replyLength - 1];
}

std::string DescribeFailure(const ExchangeRecord& exchange) {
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
    return "wrong status " + CHexByte(ReplyStatus(exchange));
}

std::string FormatScanGrid(const std::array<ProbeResult, kAddressCount7>& results) {
    std::string grid = kGridHeader;
    for (std::size_t row = 0; row < kAddressCount7; row += kGridColumns) {
        grid += HexByte(static_cast<std::uint8_t>(row)) + ": ";
        for (std::size_t column = 0; column < kGridColumns; ++column) {
            const std::size_t address = row + column;
            switch (results[address]) {
                case ProbeResult::Present:
                    grid += HexByte(static_cast<std::uint8_t>(address));
                    break;
                case ProbeResult::NoReply:
                    grid += kNoReplyCell;
                    break;
                case ProbeResult::Absent:
                    grid += kAbsentCell;
                    break;
            }
            grid += ' ';  // i2cdetect ends every cell, the last one too, with a blank
        }
        grid += '\n';
    }
    return grid;
}

}  // namespace vorn::cli
