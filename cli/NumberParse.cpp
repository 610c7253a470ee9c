// Strict number parsing for the command line.
#include "cli/NumberParse.h"

#include <charconv>
#include <limits>

namespace vorn::cli {
namespace {

// Parses numbers by refusing whatever is not wholly a number in range. Both parsers strip an
// optional hex prefix and leave digits, overflow and limit to ParseDigits; they differ in what a
// bare number means, so "10" is ten to ParseNumber and sixteen to ParseHexByte. NumberProblem is
// for wording a refusal after ParseNumber has returned nothing.
constexpr std::string_view kHexPrefixLower = "0x";
constexpr std::string_view kHexPrefixUpper = "0X";

bool HasHexPrefix(std::string_view text) {
    return text.starts_with(kHexPrefixLower) || text.starts_with(kHexPrefixUpper);
}

// Digits only: a sign is refused here rather than left to from_chars.
std::optional<unsigned> ParseDigits(std::string_view digits, int base, unsigned max) {
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') {
        return std::nullopt;
    }
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
    // Three refusals: no digits or a value too large for unsigned, characters left over as in
    // "12x", and a value above max.
    if (ec != std::errc() || ptr != end || value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<unsigned> ParseNumber(std::string_view text, unsigned max) {
    if (HasHexPrefix(text)) {
        // A lone "0x" leaves no digits and is refused in ParseDigits.
        return ParseDigits(text.substr(kHexPrefixLower.size()), 16, max);
    }
    // The length test lets a plain "0" through.
    if (text.size() > 1 && text.front() == '0') {
        return std::nullopt;
    }
    return ParseDigits(text, 10, max);
}

std::string NumberProblem(std::string_view text, std::string_view expected) {
    // Only a text made up of digits gets the octal message; "0z" is told the expected range
    // instead.
    if (text.size() > 1 && text.front() == '0' && !HasHexPrefix(text) &&
        text.find_first_not_of("0123456789") == std::string_view::npos) {
        return "leading zeros are refused: other tools read " + std::string(text) + " as octal";
    }
    if (text.starts_with('-')) {
        return "negative numbers are refused; " + std::string(expected);
    }
    return std::string(expected);
}

std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
    if (HasHexPrefix(text)) {
        text.remove_prefix(kHexPrefixLower.size());
    }
    auto value = ParseDigits(text, 16, std::numeric_limits<std::uint8_t>::max());
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

}  // namespace vorn::cli
