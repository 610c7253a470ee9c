// i2ctransfer message syntax: what is accepted, what it means, and what is refused.
#include "cli/TransferMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/UsageError.h"
#include "tests/cli/Refusal.h"
#include "tests/support/CaseName.h"

namespace vorn::cli {
namespace {

using vorn::test::PrintTo;
using Words = std::vector<std::string>;

// Builds the message a write word should parse to. The length is read before data is moved into
// the message, as a moved-from vector need not keep its size. The text is the message word alone,
// without the data words that followed it.
TransferMessage Write(std::uint8_t address, std::vector<std::uint8_t> data, std::string text) {
    const std::size_t length = data.size();
    return {{false, DeviceAddress{address}, length, std::move(data)}, std::move(text)};
}

// A parsed read has a length but no data yet, so its byte list is empty.
TransferMessage Read(std::uint8_t address, std::size_t length, std::string text) {
    return {{true, DeviceAddress{address}, length, {}}, std::move(text)};
}

// The words are given as the shell would split them, so one message may take up several of them,
// as w2@0x50 does with its two bytes.
struct GoodCase {
    const char* name;
    Words words;
    std::vector<TransferMessage> expected;
};

class TransferMessagesGood : public testing::TestWithParam<GoodCase> {};

TEST_P(TransferMessagesGood, ParsesToTheExpectedMessages) {
    EXPECT_EQ(ParseTransferMessages(GetParam().words), GetParam().expected);
}

// A message without an address takes the latest one given, even from a w0, while its text stays as
// typed: "r8", not "r8@0x50". Lengths, addresses and bytes may be decimal or hexadecimal with
// either 0x or 0X, so 80 is address 0x50. The address bounds 0x00 and 0x7f are both accepted; the
// parser keeps no reserved addresses back. 255 is the longest length, and 256 is among the refused
// cases below.
INSTANTIATE_TEST_SUITE_P(
    Syntax, TransferMessagesGood,
    testing::Values(GoodCase{"WriteThenReadRepeatsAddress",
                             {"w2@0x50", "0x00", "0x10", "r8"},
                             {Write(0x50, {0x00, 0x10}, "w2@0x50"), Read(0x50, 8, "r8")}},
                    GoodCase{"DecimalAndHexMixed",
                             {"w3@80", "255", "0xFF", "0Xa"},
                             {Write(80, {0xFF, 0xFF, 0x0A}, "w3@80")}},
                    GoodCase{"AddressBounds",
                             {"r1@0x00", "r1@0x7f"},
                             {Read(0x00, 1, "r1@0x00"), Read(0x7F, 1, "r1@0x7f")}},
                    GoodCase{"LongestRead", {"r255@0x48"}, {Read(0x48, 255, "r255@0x48")}},
                    GoodCase{"HexLength", {"r0x10@0x48"}, {Read(0x48, 16, "r0x10@0x48")}},
                    GoodCase{"ZeroLengthWriteProbesTheAddress",
                             {"w0@0x68", "r1"},
                             {Write(0x68, {}, "w0@0x68"), Read(0x68, 1, "r1")}},
                    GoodCase{
                        "LaterAddressReplacesPrevious",
                        {"r1@0x50", "r1@0x68", "r1"},
                        {Read(0x50, 1, "r1@0x50"), Read(0x68, 1, "r1@0x68"), Read(0x68, 1, "r1")}}),
    vorn::test::CaseName());

// i2ctransfer(8) gives 0p as "0x00, 0x50, 0xb0, ..."; the rest is what i2ctransfer 4.3 sends
// for w16@0x50 0p, so that a pattern written by one tool reads the same from the other.
TEST(TransferMessages, PseudoRandomFillIsTheLinuxToolsSequence) {
    // The single word 0p supplies all 16 bytes, so the count of data words need not match the
    // length when a fill is used.
    const auto messages = ParseTransferMessages(Words{"w16@0x50", "0p"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].data,
              (std::vector<std::uint8_t>{0x00, 0x50, 0xb0, 0x71, 0xee, 0x04, 0x58, 0xa0, 0x91, 0x2f,
                                         0x82, 0x4d, 0xc6, 0xd5, 0xb7, 0x73}));
    // The number before the p is the first byte itself, 0xff here, and the following bytes depend
    // on it.
    const auto seeded = ParseTransferMessages(Words{"w8@0x50", "0xffp"});
    EXPECT_EQ(seeded[0].data,
              (std::vector<std::uint8_t>{0xff, 0xe3, 0x0a, 0x3c, 0x68, 0x01, 0x4e, 0xc4}));
}

// For r? the parser can only mark the length as still to come from the device. The address is
// inherited as for any other read, and the mark stays off for the write, whose length was given.
TEST(TransferMessages, ReadLengthFromTheDevice) {
    const auto messages = ParseTransferMessages(Words{"w1@0x50", "0x20", "r?"});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].read);
    EXPECT_TRUE(messages[1].lengthFromDevice);
    EXPECT_EQ(messages[1].address, (DeviceAddress{0x50}));
    EXPECT_FALSE(messages[0].lengthFromDevice);
}

// The expected part may be just a few words of the error, such as "got 1", so that the rest of the
// wording can change without touching the case.
struct BadCase {
    const char* name;
    Words words;
    const char* messagePart;  // the error names what is wrong
};

class TransferMessagesBad : public testing::TestWithParam<BadCase> {};

TEST_P(TransferMessagesBad, IsRefusedWithAReason) {
    // The lambda drops the parsed messages, since only the refusal and its reason matter here.
    EXPECT_TRUE(test::IsRefused([](const Words& words) { ParseTransferMessages(words); },
                                GetParam().words, GetParam().messagePart));
}

// A write takes words until its length is met or a message word comes: in TooFewBytesBeforeNext
// the r1 ends the data at one byte of two. After the last byte the next word must be a message,
// which is why the spare '2' is refused as one. A leading zero is refused rather than read as
// octal or decimal, and so is ff without 0x. "r1@" is an error and does not fall back on an
// earlier address. A write cannot use ?, because its length has to match the data given.
INSTANTIATE_TEST_SUITE_P(
    Syntax, TransferMessagesBad,
    testing::Values(BadCase{"Nothing", {}, "no message"},
                    BadCase{"FirstWithoutAddress", {"r1"}, "needs an address"},
                    BadCase{"LengthOver255", {"r256@0x50"}, "over 255"},
                    BadCase{"HugeLength", {"r99999999999@0x50"}, "bad length"},
                    BadCase{"ZeroLengthRead", {"r0@0x50"}, "length of 1"},
                    BadCase{"NoLength", {"r@0x50"}, "bad length"},
                    BadCase{"NegativeLength", {"r-1@0x50"}, "bad length"},
                    BadCase{"AddressOver7Bit", {"r1@0x80"}, "bad 7-bit address"},
                    BadCase{"EmptyAddress", {"r1@"}, "bad 7-bit address"},
                    BadCase{"AddressWithJunk", {"r1@0x50x"}, "bad 7-bit address"},
                    BadCase{"OctalLookingByte", {"w1@0x50", "010"}, "bad data byte"},
                    BadCase{"ByteOver255", {"w1@0x50", "256"}, "bad data byte"},
                    BadCase{"HexByteOverFF", {"w1@0x50", "0x100"}, "bad data byte"},
                    BadCase{"BareHexByte", {"w1@0x50", "ff"}, "bad data byte"},
                    BadCase{"TooFewBytesAtEnd", {"w2@0x50", "1"}, "needs 2 data bytes, got 1"},
                    BadCase{"TooFewBytesBeforeNext", {"w2@0x50", "1", "r1"}, "got 1"},
                    BadCase{"TooManyBytes", {"w1@0x50", "1", "2"}, "'2' is not a message"},
                    BadCase{"DataAfterRead", {"r1@0x50", "0x00"}, "not a message"},
                    BadCase{"UnknownDirection", {"x1@0x50"}, "not a message"},
                    BadCase{"WriteLengthFromTheDevice",
                            {"w?@0x50"},
                            "only a read takes its length from the device"}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli
