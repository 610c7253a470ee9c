// Hexadecimal field reading: pairs of digits of either case, nothing else accepted.
#include "ui/HexField.h"

#include <algorithm>
#include <optional>

namespace vorn::ui {
namespace {

// Turns field text into bytes and a byte into text. Parsing takes the text a pair at a time,
// passes each character through DigitValue and stops at the first one that is no hex digit.
constexpr int kDigitBase = 16;
constexpr int kDigitsPerByte = 2;
constexpr int kFirstLetterValue = 10;
constexpr char16_t kDigits[] = u"0123456789abcdef";

std::optional<int> DigitValue(QChar character) {
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + kFirstLetterValue;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + kFirstLetterValue;
    }
    return std::nullopt;
}

}  // namespace

HexFieldResult ParseHexField(QStringView text, qsizetype limit) {
    HexFieldResult result;
    // A limit beyond the buffer would let pairs run past its end.
    const qsizetype looked = std::clamp<qsizetype>(limit, 0, kHexBufferSize * kDigitsPerByte);
    const QStringView part = text.left(looked);
    for (qsizetype at = 0; at < part.size(); at += kDigitsPerByte) {
        const auto high = DigitValue(part[at]);
        // A last digit without a partner fails the whole field: with a limit of 16, "123" stores
        // 0x12, then stops at "3". Empty text never enters the loop and stays valid with count 0.
        const auto low = at + 1 < part.size() ? DigitValue(part[at + 1]) : std::nullopt;
        if (!high || !low) {
            result.valid = false;
            return result;
        }
        // "4f" gives 4 * 16 + 15 = 79. The clamp allows eight pairs at most, so count stays inside
        // bytes.
        result.bytes[static_cast<std::size_t>(result.count++)] =
            static_cast<std::uint8_t>(*high * kDigitBase + *low);
    }
    return result;
}

QString FormatHexByte(std::uint8_t value) {
    // 197 gives 12 and 5, so "c5".
    const char16_t digits[] = {kDigits[value / kDigitBase], kDigits[value % kDigitBase]};
    return QString::fromUtf16(digits, kDigitsPerByte);
}

}  // namespace vorn::ui
