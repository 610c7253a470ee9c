// The i2cdump layout, byte for byte: "%02x " per cell, three blanks, the text column.
#include "cli/DumpGrid.h"

#include "base/HexText.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

// Builds the lines of the byte and word grids as text, with no output of its own. Each cell has a
// fixed width whether it holds a value, a failure mark or a blank, which keeps the columns under
// the headers.
constexpr char kHeader[] =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
constexpr char kFailedCell[] = "XX ";
constexpr char kBlankCell[] = "   ";
constexpr char kTextGap[] = "   ";
constexpr char kFailedChar = 'X';
constexpr char kErasedChar = '.';  // 0x00 and 0xff: blank or erased memory
constexpr char kUnprintableChar = '?';
constexpr std::uint8_t kErasedLow = 0x00;
constexpr std::uint8_t kErasedHigh = 0xFF;

char TextOf(std::uint8_t byte) {
    // Tested before printability, since neither value is printable and both would otherwise show
    // as '?'.
    if (byte == kErasedLow || byte == kErasedHigh) {
        return kErasedChar;
    }
    if (!base::IsPrintableAscii(byte)) {
        return kUnprintableChar;
    }
    return static_cast<char>(byte);
}

}  // namespace

std::string DumpHeader() {
    return kHeader;
}

std::string DumpWordHeader() {
    return "     0,8  1,9  2,a  3,b  4,c  5,d  6,e  7,f\n";
}

std::string DumpWordRow(const DumpWords& words, std::size_t rowBase, std::uint8_t first,
                        std::uint8_t last) {
    std::string row = HexByte(static_cast<std::uint8_t>(rowBase)) + ": ";
    // rowBase + 8 must not pass 256, the size of the table. Each cell is five characters wide, the
    // blank and XXXX ones included.
    for (std::size_t reg = rowBase; reg < rowBase + kDumpWordColumns; ++reg) {
        if (reg < first || reg > last) {
            row += "     ";
        } else if (!words[reg]) {
            row += "XXXX ";
        } else {
            row += base::HexDigits(*words[reg], 4) + ' ';
        }
    }
    return row + '\n';
}

std::string DumpRow(const DumpCells& cells, std::size_t rowBase, std::uint8_t first,
                    std::uint8_t last) {
    std::string bytes = HexByte(static_cast<std::uint8_t>(rowBase)) + ": ";
    std::string text;
    for (std::size_t reg = rowBase; reg < rowBase + kDumpColumns; ++reg) {
        // A register outside the span is blanked before its cell is looked at, so one never asked
        // for does not appear as failed. With first 0x02, row 0x00 opens with two blank cells and
        // two spaces in the text column.
        if (reg < first || reg > last) {
            bytes += kBlankCell;
            text += ' ';
        } else if (!cells[reg]) {
            bytes += kFailedCell;
            text += kFailedChar;
        } else {
            bytes += HexByte(*cells[reg]) + ' ';
            text += TextOf(*cells[reg]);
        }
    }
    return bytes + kTextGap + text + '\n';
}

}  // namespace vorn::cli
