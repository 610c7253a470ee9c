// An unknown global option is named as typed, also inside a cluster of short options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/UsageError.h"
#include "tests/support/CaseName.h"

namespace vorn::faults {
namespace {

// Feeds each command line in kCases to the parser and expects a UsageError whose text equals the
// row's expected text, so both the rejection and its exact wording are pinned, whether the option
// is a letter or a word.
struct UnknownOptionCase {
    const char* name;
    std::vector<std::string> args;
    std::string named;
};

const UnknownOptionCase kCases[] = {
    {"LetterOfACluster", {"-xh", "ports"}, "unknown option '-x'"},  // optind still on the cluster
    {"LetterAfterAKnownOne", {"-Vx"}, "unknown option '-x'"},
    {"Letter", {"-x", "ports"}, "unknown option '-x'"},
    {"Word", {"--bogus", "ports"}, "unknown option '--bogus'"},
    {"WordWithAValue", {"--help=x"}, "unknown option '--help=x'"},
};

class UnknownOption : public testing::TestWithParam<UnknownOptionCase> {};

TEST_P(UnknownOption, IsNamedByItsLetterOrItsWord) {
    try {
        cli::ParseCommandLine(GetParam().args);
        // Reached only when parsing returns normally. Without it a wrongly accepted command line
        // would pass, because the comparison sits in the handler.
        ADD_FAILURE() << "accepted";
    } catch (const cli::UsageError& error) {
        EXPECT_EQ(error.what(), GetParam().named);
    }
}

using vorn::test::PrintTo;
INSTANTIATE_TEST_SUITE_P(CommandLines, UnknownOption, testing::ValuesIn(kCases),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
