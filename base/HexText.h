// Bytes as hex digits and as text: the one digit table and the one printable range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::base {

inline constexpr std::string_view kHexDigits = "0123456789abcdef";

// The low digits hex digits of value, lower case, zero-filled: HexDigits(0x2a5, 3) is "2a5".
inline std::string HexDigits(unsigned value, std::size_t digits) {
    std::string text(digits, '0');
    for (std::size_t i = digits; i > 0; --i, value >>= 4) {
        text[i - 1] = kHexDigits[value & 0xF];
    }
    return text;
}

// The same with 0x before it, as C writes a hex literal: HexLiteral(0x2a5, 3) is "0x2a5".
inline std::string HexLiteral(unsigned value, std::size_t digits) {
    return "0x" + HexDigits(value, digits);
}

// Printable ASCII: blank to tilde.
constexpr bool IsPrintableAscii(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// Text from outside (a device path, an identification) made safe to print: printable ASCII as
// it is, a backslash doubled, every other byte as \xHH.
inline std::string EscapeText(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (IsPrintableAscii(byte)) {
            escaped += c;
        } else {
            escaped += "\\x" + HexDigits(byte, 2);
        }
    }
    return escaped;
}

}  // namespace vorn::base
