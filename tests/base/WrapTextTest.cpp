// Help text fitted to the terminal: prose filled anew, examples and tables kept.
#include "base/WrapText.h"

#include <gtest/gtest.h>

#include "tests/support/CaseName.h"

namespace vorn::base {
namespace {

using vorn::test::PrintTo;

// The width counts a line's characters without its newline, and a line may fill it: "aaaa bbbb" is
// nine long and stays whole at width 9.
struct WrapCase {
    const char* name;
    std::string_view text;
    std::size_t width;
    std::string_view wrapped;
};

class WrapTextTest : public ::testing::TestWithParam<WrapCase> {};

// The texts are compared whole, so a lost or added final newline fails just as a wrong break does.
TEST_P(WrapTextTest, Fills) {
    EXPECT_EQ(WrapText(GetParam().text, GetParam().width), GetParam().wrapped);
}

// At width 11 "aaa bbb ccc" fills the line exactly and ddd moves down. At width 6 the indented
// example keeps its length and its run of three spaces, while "and the", seven long, is broken.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTextTest,
    ::testing::Values(
        WrapCase{"ShortStaysAsItIs", "one two\n", 20, "one two\n"},
        WrapCase{"LongLineBreaksAtTheLastSpaceThatFits", "aaa bbb ccc ddd\n", 8,
                 "aaa bbb\nccc ddd\n"},
        WrapCase{"LinesOfAParagraphAreJoined", "aaa\nbbb ccc\nddd\n", 11, "aaa bbb ccc\nddd\n"},
        WrapCase{"ExactWidthFits", "aaaa bbbb\n", 9, "aaaa bbbb\n"},
        WrapCase{"IndentedLinesAndEmptyLinesAreKept",
                 "take this:\n  vorn-cli scan   the example\n\nand the end\n", 6,
                 "take\nthis:\n  vorn-cli scan   the example\n\nand\nthe\nend\n"},
        WrapCase{"AWordLongerThanTheWidthStandsAlone", "a /dev/serial/by-id/x b\n", 5,
                 "a\n/dev/serial/by-id/x\nb\n"},
        WrapCase{"NoNewlineAtTheEndStaysSo", "aaa bbb", 4, "aaa\nbbb"},
        WrapCase{"Empty", "", 10, ""}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::base
