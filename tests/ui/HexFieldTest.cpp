// ParseHexField and FormatHexByte against the field-reading rules, one table each.
#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "tests/support/CaseName.h"
#include "ui/HexField.h"

namespace vorn::ui {
namespace {

using vorn::test::PrintTo;

struct ParseCase {
    const char16_t* text;
    qsizetype limit;
    bool valid;
    std::vector<std::uint8_t> bytes;  // the parsed bytes, when valid
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << QString::fromUtf16(c.text).toStdString() << "\" limit " << c.limit;
}

class ParseHexFieldTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseHexFieldTest, FollowsThePairRules) {
    const ParseCase& c = GetParam();
    const HexFieldResult result = ParseHexField(QString::fromUtf16(c.text), c.limit);
    ASSERT_EQ(result.valid, c.valid);
    if (!c.valid) {
        return;
    }
    ASSERT_EQ(result.count, static_cast<int>(c.bytes.size()));
    for (std::size_t i = 0; i < kHexBufferStart.size(); ++i) {
        // Parsed bytes from position 0 on; the rest keeps the starting "GHIJKLM\0".
        const std::uint8_t expected = i < c.bytes.size() ? c.bytes[i] : kHexBufferStart[i];
        EXPECT_EQ(result.bytes[i], expected) << "position " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHexFieldTest,
    ::testing::Values(
        // Empty: valid, no bytes, position 0 still 0x47.
        ParseCase{u"", 2, true, {}}, ParseCase{u"", 16, true, {}},
        // Single bytes, either case, mixed within a pair.
        ParseCase{u"00", 2, true, {0x00}}, ParseCase{u"0a", 2, true, {0x0A}},
        ParseCase{u"A0", 2, true, {0xA0}}, ParseCase{u"aF", 2, true, {0xAF}},
        ParseCase{u"Ff", 2, true, {0xFF}}, ParseCase{u"99", 2, true, {0x99}},
        // Odd lengths inside the looked-at part.
        ParseCase{u"8", 2, false, {}}, ParseCase{u"A", 2, false, {}},
        ParseCase{u"123", 16, false, {}},
        // Characters past the limit are never looked at.
        ParseCase{u"A0B", 2, true, {0xA0}}, ParseCase{u"ABC", 2, true, {0xAB}},
        ParseCase{u"a0h", 2, true, {0xA0}}, ParseCase{u"A0 zz", 2, true, {0xA0}},
        ParseCase{u"0102030405060708", 16, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        ParseCase{u"010203040506070809", 16, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        ParseCase{u"0102030405060708 junk", 16, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Blanks, separators, prefixes and suffixes inside it are faults, after good pairs too.
        ParseCase{u"12 34", 16, false, {}}, ParseCase{u" 12", 16, false, {}},
        ParseCase{u"12 ", 16, false, {}}, ParseCase{u"1 2", 2, false, {}},
        ParseCase{u"0x12", 16, false, {}}, ParseCase{u"a0h", 16, false, {}},
        ParseCase{u"12,34", 16, false, {}}, ParseCase{u"-1", 2, false, {}},
        ParseCase{u"+1", 2, false, {}}, ParseCase{u"G0", 2, false, {}},
        ParseCase{u"0G", 2, false, {}}, ParseCase{u"1g", 2, false, {}},
        // The neighbours of the digit ranges, and digits outside ASCII.
        ParseCase{u"/0", 2, false, {}}, ParseCase{u":0", 2, false, {}},
        ParseCase{u"@0", 2, false, {}}, ParseCase{u"`0", 2, false, {}},
        ParseCase{u"\uFF11\uFF12", 2, false, {}}, ParseCase{u"\u0661\u0662", 2, false, {}},
        ParseCase{u"1\u00E9", 2, false, {}},
        // A limit larger than the buffer holds stops at eight bytes.
        ParseCase{u"01020304050607080910", 20, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        ParseCase{u"12", 0, true, {}}, ParseCase{u"12", -1, true, {}}));

struct FormatCase {
    const char* name;
    std::uint8_t value;
    const char* text;
};

const FormatCase kFormatCases[] = {
    {"Zero", 0x00, "00"},           {"DigitBelowTen", 0x07, "07"},
    {"LowestLetter", 0x0A, "0a"},   {"HighestLetter", 0x0F, "0f"},
    {"HighNibbleOnly", 0x10, "10"}, {"DigitThenLetter", 0x5A, "5a"},
    {"LetterThenZero", 0xA0, "a0"}, {"TwoLetters", 0xBC, "bc"},
    {"BelowTheTop", 0xFE, "fe"},    {"Top", 0xFF, "ff"},
};

class FormatHexByteTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatHexByteTest, TwoLowercaseDigitsWithALeadingZero) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatHexByte(c.value), QString::fromLatin1(c.text)) << int(c.value);
}

INSTANTIATE_TEST_SUITE_P(Bytes, FormatHexByteTest, ::testing::ValuesIn(kFormatCases),
                         vorn::test::CaseName());

TEST(FormatHexByte, ReadsBackThroughParseHexFieldForEveryByte) {
    for (int value = 0; value <= 0xFF; ++value) {
        const QString text = FormatHexByte(static_cast<std::uint8_t>(value));
        ASSERT_EQ(text.size(), 2);
        const HexFieldResult result = ParseHexField(text, kAddressLimit);
        ASSERT_TRUE(result.valid) << value;
        EXPECT_EQ(result.bytes[0], value);
    }
}

}  // namespace
}  // namespace vorn::ui
