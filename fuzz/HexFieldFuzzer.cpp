// ParseHexField against the model of its rules on any text, for both field limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/HexFieldModel.h"
#include "ui/HexField.h"

namespace {

constexpr std::uint8_t kLimitBit = 0x01;  // first byte: which limit
constexpr std::uint8_t kWideBit = 0x02;   // first byte: text as UTF-16 pairs, else one unit a byte
constexpr unsigned kBitsPerByte = 8;

std::u16string TextFrom(const std::uint8_t* data, std::size_t size, bool wide) {
    std::u16string text;
    if (!wide) {
        text.assign(data, data + size);
        return text;
    }
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << kBitsPerByte));
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const qsizetype limit =
        (mode & kLimitBit) != 0 ? vorn::ui::kDataLimit : vorn::ui::kAddressLimit;
    const std::u16string text = TextFrom(data + 1, size - 1, (mode & kWideBit) != 0);

    // Unit for unit, as a line edit holds it (fromUtf16 would take a leading FEFF as a BOM).
    const QString field(reinterpret_cast<const QChar*>(text.data()),
                        static_cast<qsizetype>(text.size()));
    const vorn::ui::HexFieldResult got = vorn::ui::ParseHexField(field, limit);
    const vorn::fuzz::HexModelResult want =
        vorn::fuzz::ModelParse(text, static_cast<std::size_t>(limit));
    if (got.valid != want.valid) {
        std::abort();
    }
    // An invalid outcome gives no meaning to the count and the bytes.
    if (want.valid && (got.count != want.count || got.bytes != want.bytes)) {
        std::abort();
    }
    // Every byte of a valid field shows again as the two digits it came from, in lower case.
    for (int i = 0; want.valid && i < got.count; ++i) {
        const QString shown = vorn::ui::FormatHexByte(got.bytes[static_cast<std::size_t>(i)]);
        if (shown.compare(field.mid(2 * i, 2), Qt::CaseInsensitive) != 0 ||
            shown != shown.toLower()) {
            std::abort();
        }
    }
    return 0;
}
