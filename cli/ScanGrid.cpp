// The i2cdetect layout, byte for byte: a header of columns, then "%02x: " and 16 cells a row.
#include "cli/ScanGrid.h"

#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr std::size_t kGridColumns = 16;
constexpr char kGridHeader[] = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
constexpr char kAbsentCell[] = "--";
constexpr char kNoReplyCell[] = "XX";
constexpr char kSkippedCell[] = "  ";

}  // namespace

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
                case ProbeResult::NotUnderstood:
                    grid += kNoReplyCell;
                    break;
                case ProbeResult::Absent:
                    grid += kAbsentCell;
                    break;
                case ProbeResult::Skipped:
                    grid += kSkippedCell;
                    break;
            }
            grid += ' ';  // i2cdetect ends every cell, the last one too, with a blank
        }
        grid += '\n';
    }
    return grid;
}

}  // namespace vorn::cli
