// An independent statement of the hex field rules, for comparing ParseHexField against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vorn::fuzz {

inline constexpr std::size_t kModelBufferSize = 8;
inline constexpr std::array<std::uint8_t, kModelBufferSize> kModelStart{'G', 'H', 'I', 'J',
                                                                        'K', 'L', 'M', 0};

struct HexModelResult {
    bool valid = false;
    int count = 0;
    std::array<std::uint8_t, kModelBufferSize> bytes = kModelStart;
};

// The value of one UTF-16 unit as a hex digit, or -1.
inline int ModelDigit(char16_t unit) {
    constexpr std::u16string_view kDigits = u"0123456789ABCDEFabcdef";
    constexpr int kLowerCaseShift = 6;  // a..f stand 6 places after A..F
    constexpr int kDecimalAndUpper = 16;
    const std::size_t at = kDigits.find(unit);
    if (at == std::u16string_view::npos) {
        return -1;
    }
    const int index = static_cast<int>(at);
    return index < kDecimalAndUpper ? index : index - kLowerCaseShift;
}

// The first `limit` units are looked at; valid when they are all digits and even in number.
inline HexModelResult ModelParse(std::u16string_view text, std::size_t limit) {
    HexModelResult result;
    const std::u16string_view looked = text.substr(0, limit);
    if (looked.size() % 2 != 0) {
        return result;
    }
    for (const char16_t unit : looked) {
        if (ModelDigit(unit) < 0) {
            return result;
        }
    }
    result.valid = true;
    result.count = static_cast<int>(looked.size() / 2);
    for (std::size_t i = 0; i < looked.size() / 2; ++i) {
        result.bytes[i] = static_cast<std::uint8_t>(ModelDigit(looked[2 * i]) * 16 +
                                                    ModelDigit(looked[2 * i + 1]));
    }
    return result;
}

}  // namespace vorn::fuzz
