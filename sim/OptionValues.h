// The value texts of vorn-sim's options: hex bytes and addresses, lists, numbers in a range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn::sim {

// A hex byte, with or without 0x: "a0", "0xA0".
std::optional<std::uint8_t> ParseHexByte(std::string_view text);
// A 10-bit address in hex, 000 to 3ff, with or without 0x.
std::optional<std::uint16_t> ParseTenBitAddress(std::string_view text);
// "a1,a2": comma-separated hex bytes, at least one.
std::optional<std::vector<std::uint8_t>> ParseHexByteList(std::string_view text);
// "1,3": comma-separated decimal numbers from 1, at least one.
std::optional<std::vector<unsigned>> ParseOrdinalList(std::string_view text);

// The numbers an option takes: what they count and the lowest and highest allowed.
template <typename Number>
struct NumberRange {
    std::string_view unit;  // "milliseconds"
    Number low;
    Number high;
};

// A decimal number within the range; a text that is no number, that overflows its type or
// that lies outside the range gives the reason in words instead.
std::variant<unsigned, std::string> ParseNumberIn(std::string_view text,
                                                  NumberRange<unsigned> range);
std::variant<std::size_t, std::string> ParseNumberIn(std::string_view text,
                                                     NumberRange<std::size_t> range);
std::variant<double, std::string> ParseNumberIn(std::string_view text, NumberRange<double> range);

}  // namespace vorn::sim
