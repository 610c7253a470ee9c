// Reading a field's text as pairs of hexadecimal digits, and writing a byte as two digits.
#pragma once

#include <array>
#include <cstdint>

#include <QString>
#include <QStringView>

namespace vorn::ui {

inline constexpr qsizetype kHexBufferSize = 8;
// The buffer starts as the text "GHIJKLM" with its terminating zero; unparsed positions keep it.
inline constexpr std::array<std::uint8_t, kHexBufferSize> kHexBufferStart{0x47, 0x48, 0x49, 0x4A,
                                                                          0x4B, 0x4C, 0x4D, 0x00};

// The number of characters looked at in each kind of field.
inline constexpr qsizetype kAddressLimit = 2;
inline constexpr qsizetype kCountLimit = 2;
inline constexpr qsizetype kDataLimit = 16;

struct HexFieldResult {
    bool valid = true;
    int count = 0;  // bytes parsed; bytes and count mean nothing when not valid
    std::array<std::uint8_t, kHexBufferSize> bytes = kHexBufferStart;
};

// Looks at the first `limit` characters only (never more than the buffer holds as pairs).
HexFieldResult ParseHexField(QStringView text, qsizetype limit);

// Two lowercase digits with a leading zero: 0x0A gives "0a".
QString FormatHexByte(std::uint8_t value);

}  // namespace vorn::ui
