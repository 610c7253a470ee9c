// Text forms: the i2cdetect grid, escaped identification bytes, failure wording.
#include "cli/Formatting.h"

#include <gtest/gtest.h>

#include "cli/DumpGrid.h"
#include "cli/ScanGrid.h"
#include "transaction/StepFailure.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::cli {
namespace {

// Each cell is two characters and a space, the last one included, so every row ends in a blank
// that the comparison needs.
TEST(ScanGrid, MatchesI2cdetectLayoutWithNoReplyCells) {
    // Value-initialised results print as "--", so only the addresses set below stand out. They
    // include the first and last address, and 0x6F shows that a missing reply (XX) differs from an
    // absent device.
    std::array<ProbeResult, kAddressCount7> results{};
    results[0x00] = ProbeResult::Present;
    results[0x48] = ProbeResult::Present;
    results[0x50] = ProbeResult::Present;
    results[0x6F] = ProbeResult::NoReply;
    results[0x7F] = ProbeResult::Present;

    const std::string expected =
        "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
        "00: 00 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
        "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
        "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
        "30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
        "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- -- \n"
        "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
        "60: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- XX \n"
        "70: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- 7f \n";
    EXPECT_EQ(FormatScanGrid(results), expected);
}

TEST(DumpGrid, RowBlanksOutsideTheRangeAndClassifiesTheText) {
    DumpCells cells{};
    const std::uint8_t bytes[] = {0x00, 0x1F, 0x41, 0x00, 0x7F, 0xFF, 0x20};
    // The seven bytes fill 0x32 to 0x38, exactly the range passed to DumpRow.
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        cells[0x32 + i] = bytes[i];
    }
    // An empty cell inside the range prints XX, and X in the text; 0x30 and 0x31 are empty too but
    // lie outside it and stay blank.
    cells[0x35].reset();  // a failed read
    // The seven cells 0x39 to 0x3f after the range, three characters each. In the text column 00
    // and ff become '.', 1f and 7f become '?', and 0x20 stays a space.
    const std::string blankCells(7 * 3, ' ');
    EXPECT_EQ(DumpRow(cells, 0x30, 0x32, 0x38), "30:       00 1f 41 XX 7f ff 20 " + blankCells +
                                                    "   " + "  .?AX?. " + std::string(7, ' ') +
                                                    "\n");
}

// The digit count pads with zeros: 0x005 in three digits keeps both leading ones.
TEST(HexLiteral, FixedDigitCount) {
    EXPECT_EQ(HexLiteral(0x2A5, 3), "0x2a5");
    EXPECT_EQ(HexLiteral(0x005, 3), "0x005");
    EXPECT_EQ(HexLiteralWord(0x0019), "0x0019");
}

TEST(EscapeBytes, KeepsPrintableAndEscapesTheRest) {
    // The backslash is printable but is doubled, so a literal one cannot be mistaken for the start
    // of an escape such as \x00. 0x7F is escaped although it is below 0x80.
    const std::vector<std::uint8_t> bytes = {'V', ' ', '1', '~', '\\', 0x00, 0x1F, 0x7F, 0xFF};
    EXPECT_EQ(EscapeBytes(bytes), "V 1~\\\\\\x00\\x1f\\x7f\\xff");
}

TEST(HexByte, TwoLowercaseDigits) {
    EXPECT_EQ(HexByte(0x0A), "0a");
    EXPECT_EQ(HexLiteralByte(0xE1), "0xe1");
}

// Builds a record with the expected and the received reply length set apart; the tests pass 0 for
// reply bytes that do not matter.
ExchangeRecord Exchange(int replyLength, int received, std::uint8_t first, std::uint8_t second) {
    ExchangeRecord exchange;
    exchange.replyLength = replyLength;
    exchange.received = received;
    exchange.reply[0] = first;
    exchange.reply[1] = second;
    return exchange;
}

TEST(DescribeFailure, TellsSilenceFromAWrongStatus) {
    EXPECT_EQ(DescribeFailure(Exchange(1, 0, 0, 0)), "no reply");
    // One of two bytes came, so 0x5a is data and must not be reported as a status.
    EXPECT_EQ(DescribeFailure(Exchange(2, 1, 0x5A, 0)), "incomplete reply (1 of 2 bytes)");
    EXPECT_EQ(DescribeFailure(Exchange(1, 1, 0xE1, 0)), "wrong status 0xe1");
    // A read reply is data then status: the status is the last byte.
    EXPECT_EQ(DescribeFailure(Exchange(2, 2, 0x5A, 0x00)), "wrong status 0x00");
    // Completeness rests on the counts alone: both replies hold the same zero bytes.
    EXPECT_FALSE(transaction::GotCompleteReply(Exchange(2, 1, 0, 0)));
    EXPECT_TRUE(transaction::GotCompleteReply(Exchange(2, 2, 0, 0)));
}

}  // namespace
}  // namespace vorn::cli
