// The question before get, set and dump: -y, a terminal's answer, no terminal at all.
#include "cli/Confirmation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;

// The input is what the user would type, and interactive says whether it counts as coming from a
// terminal. The two are separate so that a waiting "y" can be tested where nobody may be asked.
struct AskCase {
    const char* name;
    std::vector<std::string> args;
    const char* input;
    bool interactive;
    int status;
    bool sent;             // the command reached the bus
    const char* question;  // "" when none may be asked
};

class Confirmation : public testing::TestWithParam<AskCase> {};

TEST_P(Confirmation, AsksWhereI2cToolsAskAndSendsNothingWithoutYes) {
    const AskCase& c = GetParam();
    SimBench bench;
    const CliResult result = bench.Run(c.args, c.input, c.interactive);
    EXPECT_EQ(result.status, c.status) << result.err;
    // An empty question is a check of its own: the word "Continue?" must then be absent from the
    // error output. Otherwise the given text must appear in it.
    if (*c.question == '\0') {
        EXPECT_EQ(result.err.find("Continue?"), std::string::npos) << result.err;
    } else {
        EXPECT_NE(result.err.find(c.question), std::string::npos) << result.err;
    }
    if (c.sent) {
        EXPECT_FALSE(bench.Commands().empty());
    } else {
        // The whole log has to be empty, not just the commands, so a refused or declined line may
        // not even open the port.
        EXPECT_TRUE(bench.Log().empty()) << "the port was opened";
        EXPECT_NE(result.err.find("nothing was sent"), std::string::npos) << result.err;
    }
}

// Neither of these lines has -y, so the cases that use them differ only in the input and in
// whether there is a terminal.
const std::vector<std::string> kSet = {"set", "0x68", "0x08", "0x5a"};
const std::vector<std::string> kGet = {"get", "0x68", "0x08"};

// The defaults follow the risk. For set, a bare Enter or the end of input means no, and without a
// terminal the write is refused even with "y" waiting on the input. For get, Enter means yes, and
// without a terminal the read goes ahead unasked. Declining gives the same exit status as a usage
// error, and the dump case shows its typed 0 and 7 as registers 0x00 to 0x07.
INSTANTIATE_TEST_SUITE_P(
    Answers, Confirmation,
    testing::Values(
        AskCase{"SetWithoutTerminalIsRefused", kSet, "y\n", false, kExitUsage, false, ""},
        AskCase{"SetWithYesAsksNothing",
                {"set", "-y", "0x68", "0x08", "0x5a"},
                "",
                false,
                kExitOk,
                true,
                ""},
        AskCase{"SetConfirmed", kSet, "y\n", true, kExitOk, true,
                "I will write to chip address 0x68, data address 0x08, data 0x5a, mode "
                "byte.\nContinue? [y/N] "},
        AskCase{"SetDefaultsToNo", kSet, "\n", true, kExitUsage, false, "[y/N]"},
        AskCase{"SetEndOfInputIsNo", kSet, "", true, kExitUsage, false, "[y/N]"},
        AskCase{"GetDefaultsToYes", kGet, "\n", true, kExitOk, true,
                "I will read from chip address 0x68, data address 0x08, using read byte "
                "data.\nContinue? [Y/n] "},
        AskCase{"GetDeclined", kGet, "n\n", true, kExitUsage, false, "[Y/n]"},
        AskCase{"GetWithoutTerminalGoesAhead", kGet, "", false, kExitOk, true, ""},
        AskCase{"DumpAsksWithItsRange",
                {"dump", "--ten-bit", "0x2a5", "0", "7"},
                "N\n",
                true,
                kExitUsage,
                false,
                "I will probe chip address 0x2a5 (10-bit), mode byte, registers 0x00 to 0x07."},
        AskCase{"TransferNeverAsks",
                {"transfer", "-y", "w1@0x68", "0x08", "r1"},
                "",
                true,
                kExitOk,
                true,
                ""}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
