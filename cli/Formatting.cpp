// Hex text and escaping shared by the commands.
#include "cli/Formatting.h"

#include "base/HexText.h"

namespace vorn::cli {

std::string HexByte(std::uint8_t byte) {
    return base::HexDigits(byte, 2);
}

std::string HexLiteralByte(std::uint8_t byte) {
    return "0x" + HexByte(byte);
}

std::string HexLiteralWord(std::uint16_t word) {
    return HexLiteral(word, 4);
}

// Starts at one digit, so 0 prints as "0x0", and adds one while bits remain above those counted:
// 0x2a5 leaves 0x2a, then 0x2, then nothing, which makes three.
std::string HexLiteralNumber(unsigned value) {
    std::size_t digits = 1;
    while (value >> (4 * digits) != 0 && digits < 2 * sizeof value) {
        ++digits;
    }
    return HexLiteral(value, digits);
}

// The plural is formed by adding "s" alone, so noun must allow that; 0 takes the plural too.
std::string Counted(std::size_t n, std::string_view noun) {
    return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

std::string EscapeBytes(std::span<const std::uint8_t> bytes) {
    return base::EscapeText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace vorn::cli
