// The raw command's operation words.
#include "cli/RawOps.h"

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

// Checks how ParseRawOps turns the words after raw into a list of operations, and how it refuses
// words it can't use. The good case compares the whole list, order included. The bad cases each
// give a line of words and a part of the message expected in the UsageError, which IsRefused looks
// for.
TEST(RawOps, EveryOperationInOrder) {
    const Words words = {"start", "write", "a0",   "write",    "0x05",     "write",
                         "F",     "reset", "stop", "read-ack", "read-nack"};
    // Eleven words give eight operations, as each write takes the next word for its byte; the
    // others carry 0. A single digit is enough: F becomes 0x0F.
    const std::vector<RawOp> expected = {
        {RawOpKind::Start, 0},    {RawOpKind::Write, 0xA0}, {RawOpKind::Write, 0x05},
        {RawOpKind::Write, 0x0F}, {RawOpKind::Reset, 0},    {RawOpKind::Stop, 0},
        {RawOpKind::ReadAck, 0},  {RawOpKind::ReadNack, 0},
    };
    EXPECT_EQ(ParseRawOps(words), expected);
}

struct BadCase {
    const char* name;
    Words words;
    // Matched anywhere in the message, so a case fixes only the words that matter to it.
    const char* messagePart;
};

class RawOpsBad : public testing::TestWithParam<BadCase> {};

TEST_P(RawOpsBad, IsRefusedWithAReason) {
    // The lambda drops the parsed list, since only the exception counts here; words accepted
    // without one fail the test.
    EXPECT_TRUE(test::IsRefused([](const Words& words) { ParseRawOps(words); }, GetParam().words,
                                GetParam().messagePart));
}

// Bytes are read as hex, so "100" is 256 and one past the largest byte, FF. A bare prefix or a
// sign is refused too, instead of being read as zero or wrapped around.
INSTANTIATE_TEST_SUITE_P(
    Syntax, RawOpsBad,
    testing::Values(BadCase{"Nothing", {}, "no operation"},
                    BadCase{"Unknown", {"start", "read"}, "unknown operation 'read'"},
                    BadCase{"CaseMatters", {"START"}, "unknown operation"},
                    BadCase{"WriteWithoutByte", {"write"}, "needs a byte"},
                    BadCase{"ByteTooBig", {"write", "100"}, "bad byte '100'"},
                    BadCase{"ByteNotHex", {"write", "g0"}, "bad byte"},
                    BadCase{"EmptyAfterPrefix", {"write", "0x"}, "bad byte"},
                    BadCase{"SignedByte", {"write", "-1"}, "bad byte"}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli
