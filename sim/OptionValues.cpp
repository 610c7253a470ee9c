// The value texts of vorn-sim's options.
#include "sim/OptionValues.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "sim/Bus.h"

namespace vorn::sim {

namespace {

// The whole text as one number of type Number: none when it is no number at all or has more
// after it, or when it overflows Number (from_chars says so rather than wrapping round).
template <typename Number>
struct WholeNumber {
    std::optional<Number> value;
    bool overflows = false;
};

template <typename Number, typename... Base>
WholeNumber<Number> ReadWhole(std::string_view text, Base... base) {
    Number value{};
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, base...);
    // Checked before overflow: from_chars moves end past all the digits even when they do not fit.
    // So "99999999999" reaches the overflow test for a 32-bit unsigned, while "99999999999x" is no
    // number at all.
    if (text.empty() || end != last) {
        return {};
    }
    if (error == std::errc::result_out_of_range) {
        return {std::nullopt, true};
    }
    return {error == std::errc{} ? std::optional<Number>(value) : std::nullopt};
}

std::optional<unsigned> ParseHex(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        // from_chars accepts no prefix in base 16: it would read the 0 of "0xA0" and stop at the
        // x. A bare "0x" becomes empty here and is refused by ReadWhole.
        text.remove_prefix(2);
    }
    return ReadWhole<unsigned>(text, 16).value;
}

template <typename Item, typename ParseItem>
std::optional<std::vector<Item>> ParseList(std::string_view text, ParseItem parseItem) {
    std::vector<Item> items;
    while (true) {
        const auto comma = text.find(',');
        // Without a further comma, substr gets npos and takes the rest of the text. "a1,a2" gives
        // "a1", then "a2". An empty item, as in "a1,", goes to parseItem too, and one refused item
        // discards the whole list.
        const std::optional<Item> item = parseItem(text.substr(0, comma));
        if (!item) {
            return std::nullopt;
        }
        items.push_back(*item);
        if (comma == std::string_view::npos) {
            return items;
        }
        text.remove_prefix(comma + 1);
    }
}

template <typename Number>
std::string RangeWords(NumberRange<Number> range) {
    std::ostringstream words;
    words << range.unit << " from " << range.low << " to " << range.high;
    return words.str();
}

template <typename Number>
std::variant<Number, std::string> InRange(std::string_view text, NumberRange<Number> range) {
    // For the unsigned types from_chars takes no minus sign, so "-1" gets the "expected" message;
    // as a double it parses and is then held against the range.
    const WholeNumber<Number> number = ReadWhole<Number>(text);
    if (!number.value && !number.overflows) {
        return "expected " + RangeWords(range) + ", not \"" + std::string(text) + "\"";
    }
    // Written so that nan, which compares false with everything, is refused as well.
    if (!number.value || !(*number.value >= range.low && *number.value <= range.high)) {
        return std::string(text) + " is out of range: " + RangeWords(range);
    }
    return *number.value;
}

}  // namespace

std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
    const auto value = ParseHex(text);
    // Tested on the full unsigned value: "1a0" is 0x1a0 and is refused here, where the cast alone
    // would cut it to a0.
    if (!value || *value > 0xFF) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

std::optional<std::uint16_t> ParseTenBitAddress(std::string_view text) {
    const auto value = ParseHex(text);
    if (!value || *value > kMaxTenBitAddress) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::vector<std::uint8_t>> ParseHexByteList(std::string_view text) {
    return ParseList<std::uint8_t>(text, ParseHexByte);
}

std::optional<std::vector<unsigned>> ParseOrdinalList(std::string_view text) {
    return ParseList<unsigned>(text, [](std::string_view item) -> std::optional<unsigned> {
        const auto number = ReadWhole<unsigned>(item).value;
        // Zero parses as a number but is no ordinal, so "1,0" makes ParseList return nothing.
        return number && *number > 0 ? number : std::nullopt;
    });
}

std::variant<unsigned, std::string> ParseNumberIn(std::string_view text,
                                                  NumberRange<unsigned> range) {
    // These overloads are plain functions around the InRange template, which lets its definition
    // stay in this source file. Another number type needs an overload of its own here and in the
    // header.
    return InRange(text, range);
}

std::variant<std::size_t, std::string> ParseNumberIn(std::string_view text,
                                                     NumberRange<std::size_t> range) {
    return InRange(text, range);
}

std::variant<double, std::string> ParseNumberIn(std::string_view text, NumberRange<double> range) {
    return InRange(text, range);
}

}  // namespace vorn::sim
