// Output that cannot be written: standard output on a full device, or a pipe whose reader is
// gone. vorn-cli stops there, releases the bus, says so on standard error and exits 1; a closed
// pipe ends it as SIGPIPE does unless the signal was ignored when it started.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

using vorn::test::PrintTo;

constexpr char kShell[] = "/bin/bash";
constexpr std::size_t kReads = 300;

// An open transaction with one line of output per read: there is always more to write.
std::vector<std::string> ManyReads() {
    std::vector<std::string> args{"raw", "start", "write", "a1"};
    args.insert(args.end(), kReads, "read-ack");
    args.emplace_back("stop");
    return args;
}

struct Case {
    const char* name;
    // Runs "$0" "$@" (vorn-cli and its words) with its output redirected.
    const char* shellLine;
    std::vector<std::string> args;
    int status;
    const char* errorText;
    bool releasedEarly;  // the command stopped part-way and released the bus itself
};

const Case kCases[] = {
    {"FullDeviceDuringRaw", R"("$0" "$@" > /dev/full)", ManyReads(), cli::kExitOutputLost,
     "vorn-cli: cannot write the output: No space left on device\n", true},
    {"FullDeviceAfterGet",
     R"("$0" "$@" > /dev/full)",
     {"get", "-y", "0x50", "0x00"},
     cli::kExitOutputLost,
     "vorn-cli: cannot write the output: No space left on device\n",
     false},
    {"FullDeviceAfterScan",
     R"("$0" "$@" > /dev/full)",
     {"scan", "--list"},
     cli::kExitOutputLost,
     "vorn-cli: cannot write the output: No space left on device\n",
     false},
    // No port is searched for the help; its output is checked all the same.
    {"FullDeviceForTheHelp",
     R"("$0" "$@" > /dev/full)",
     {"--help"},
     cli::kExitOutputLost,
     "vorn-cli: cannot write the output: No space left on device\n",
     false},
    // pipefail: the pipeline's status is vorn-cli's, not head's.
    {"ClosedPipe", R"(set -o pipefail; "$0" "$@" | head -n 1 > /dev/null)", ManyReads(),
     cli::kExitSignalBase + SIGPIPE, "stopped by signal 13", true},
    {"ClosedPipeWithSigpipeIgnored",
     R"(trap '' PIPE; set -o pipefail; "$0" "$@" | head -n 1 > /dev/null)", ManyReads(),
     cli::kExitOutputLost, "vorn-cli: cannot write the output: Broken pipe\n", true},
};

class LostOutput : public testing::TestWithParam<Case> {};

TEST_P(LostOutput, TheProgramStopsReleasesTheBusAndSaysSo) {
    const Case& c = GetParam();
    test::PortEnvironment ports;
    test::RunningSim board;
    ports.Set(1, board.SlavePath());

    const CliRun run = RunCli(c.args, {kShell, "-c", c.shellLine});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;

    if (c.args.front() == "--help") {
        EXPECT_TRUE(board.LogLines().empty()) << "the help opened the port";
        return;
    }
    ASSERT_TRUE(board.WaitForLog("close"));
    const auto log = board.LogLines();
    if (c.releasedEarly) {
        EXPECT_LT(CountLines(log, "cmd a2"), kReads / 2) << "the reads went on";
    }
    const auto drop = std::find(log.begin(), log.end(), "dtr-drop");
    ASSERT_NE(drop, log.end()) << "DTR was not dropped";
    const auto lastCommand =
        std::find_if(std::make_reverse_iterator(drop), log.rend(),
                     [](const std::string& line) { return line.starts_with("cmd "); });
    ASSERT_NE(lastCommand, log.rend());
    EXPECT_TRUE(lastCommand->starts_with("cmd a3 00")) << "the bus was left held: " << *lastCommand;
}

INSTANTIATE_TEST_SUITE_P(Outputs, LostOutput, testing::ValuesIn(kCases), vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
