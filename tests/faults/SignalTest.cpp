// SIGINT or SIGTERM during a scan: vorn-cli drops DTR and closes the port itself before it ends.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "cli/ExitCodes.h"
#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

class SignalDuringScan : public testing::TestWithParam<int> {};

TEST_P(SignalDuringScan, TheProgramDropsDtrAndClosesThePortBeforeItEnds) {
    // Address bytes go unanswered, so every probe waits out its time-out: a scan of seconds.
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    config.faultCodes = {0xA1};
    test::PortEnvironment ports;
    test::RunningSim board(config);
    ports.Set(1, board.SlavePath());

    vorn::test::ChildProcess cli(CliArgv({"scan"}));
    constexpr std::size_t kProbesSeen = 3;
    ASSERT_TRUE(board.WaitForLog(
        [&](const std::string&) { return CountLines(board.LogLines(), "cmd a1") >= kProbesSeen; },
        kRunLimit));
    const int signal = GetParam();
    cli.Signal(signal);
    const auto wait = cli.WaitForExit(kRunLimit);
    ASSERT_TRUE(wait && WIFEXITED(*wait)) << "killed by the signal or still running";
    EXPECT_EQ(WEXITSTATUS(*wait), cli::kExitSignalBase + signal);

    ASSERT_TRUE(board.WaitForLog("close"));
    const auto log = board.LogLines();
    // The kernel's close at exit leaves the line's speed alone; only the program drops DTR.
    const auto drop = std::find(log.begin(), log.end(), "dtr-drop");
    ASSERT_NE(drop, log.end()) << "DTR was not dropped";
    EXPECT_LT(drop, std::find(log.begin(), log.end(), "close"));
    const auto lastCommand = std::find_if(
        log.rbegin(), log.rend(), [](const std::string& line) { return line.starts_with("cmd "); });
    EXPECT_GT(drop, lastCommand.base() - 1) << "DTR dropped before the scan stopped";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringScan, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

}  // namespace
}  // namespace vorn::faults
