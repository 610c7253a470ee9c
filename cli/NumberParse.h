// Strict parsing of the numbers the command line carries: 0x-hex or decimal, and bare hex bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::cli {

// "0x1f" / "0X1F" (hex) or "31" (decimal), no sign, no blanks, at most max. A decimal with a
// leading zero ("010") is refused: other tools read it as octal, so it is ambiguous.
std::optional<unsigned> ParseNumber(std::string_view text, unsigned max);

// Why text is not a number that ParseNumber takes, for a message: "leading zeros are refused:
// other tools read 010 as octal", "negative numbers are refused", else expected (the range).
std::string NumberProblem(std::string_view text, std::string_view expected);

// One byte in hex, with or without 0x: "a0", "0xA0", "5".
std::optional<std::uint8_t> ParseHexByte(std::string_view text);

}  // namespace vorn::cli
