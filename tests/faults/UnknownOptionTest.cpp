// An unknown global option is named as typed, also inside a cluster of short options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/UsageError.h"

namespace vorn::faults {
namespace {

TEST(UnknownOption, IsNamedByItsLetterOrItsWord) {
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"-xh", "ports"}, "unknown option '-x'"},  // optind still on the cluster's word
        {{"-Vx"}, "unknown option '-x'"},
        {{"-x", "ports"}, "unknown option '-x'"},
        {{"--bogus", "ports"}, "unknown option '--bogus'"},
        {{"--help=x"}, "unknown option '--help=x'"},
    };
    for (const auto& c : cases) {
        try {
            cli::ParseCommandLine(c.args);
            ADD_FAILURE() << c.args.front() << " was accepted";
        } catch (const cli::UsageError& error) {
            EXPECT_EQ(error.what(), c.named) << c.args.front();
        }
    }
}

}  // namespace
}  // namespace vorn::faults
