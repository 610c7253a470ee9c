// Commands in flight: the window changes when commands go out, never what goes to the bus or
// what the user gets; a board that loses what overflows its input buffer makes the program fall
// back to lockstep, say so once, and still give the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using Words = std::vector<std::string>;
using vorn::test::PrintTo;

constexpr char kFellBack[] = "going on one command at a time";

struct WindowCase {
    const char* name;
    Words args;
    bool fillsTheWindow;  // sends more than the lossy buffer below keeps in one burst
};

// Fills the EEPROM at 0x50 with 0x00..0x3f, so that reads have something to show.
void FillEeprom(SimBench& bench) {
    for (int page = 0; page < 64; page += 8) {
        Words write{"transfer", "-y", "w9@0x50", std::to_string(page)};
        for (int i = 0; i < 8; ++i) {
            write.push_back(std::to_string(page + i));
        }
        const CliResult written = bench.Run(write);
        ASSERT_EQ(written.status, kExitOk) << written.err;
        bench.Run({"raw", "start", "write", "a0", "stop"});  // past the write cycle
    }
}

struct Outcome {
    CliResult result;
    std::vector<std::string> commands;
    std::vector<std::string> log;
    std::string stderrText;  // what the adapter layer wrote to the process's standard error
};

Outcome RunOnBench(const Words& args, int window, vorn::sim::SimConfig config = {}) {
    SimBench bench(config);
    FillEeprom(bench);
    // The fills' own traffic is not this run's.
    bench.Sim().ClearLog();
    Words withWindow{"--window", std::to_string(window)};
    withWindow.insert(withWindow.end(), args.begin(), args.end());
    testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.result = bench.Run(withWindow);
    outcome.stderrText = testing::internal::GetCapturedStderr();
    outcome.log = bench.Log();
    outcome.commands = bench.Commands();
    return outcome;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

const WindowCase kWindowCases[] = {
    // A probe's stop goes out with the next probe's start, behind the address byte: three
    // commands, which the buffer keeps.
    {"ScanGrid", {"scan", "-y"}, false},
    {"ScanList", {"scan", "--list"}, false},
    {"SequentialDump", {"dump", "-y", "-s", "-r", "0x00-0x3f", "0x50"}, true},
    {"SequentialDumpOfAnAbsentDevice", {"dump", "-y", "-s", "-r", "0x00-0x0f", "0x51"}, false},
    {"ByteDump", {"dump", "-y", "-r", "0x00-0x0f", "0x50"}, false},
    {"ByteDumpOfAnAbsentDevice", {"dump", "-y", "-r", "0x00-0x0f", "0x51"}, false},
    {"TransferRead", {"transfer", "-y", "w1@0x50", "0x04", "r40"}, true},
    {"BlockGet", {"get", "-y", "0x50", "0x02", "i", "20"}, true},
};

class WindowedCommand : public testing::TestWithParam<WindowCase> {};

// The same bus traffic in the same order as lockstep, with far fewer purges: no purge inside
// a window, and nothing that depends on a reply (a NACKed address) sent before it.
TEST_P(WindowedCommand, SendsWhatLockstepSendsAndGivesTheSameResult) {
    const Outcome lockstep = RunOnBench(GetParam().args, 1);
    const Outcome windowed = RunOnBench(GetParam().args, 8);
    EXPECT_EQ(windowed.result.status, lockstep.result.status) << windowed.result.err;
    EXPECT_EQ(windowed.result.out, lockstep.result.out);
    EXPECT_EQ(windowed.result.err, lockstep.result.err);
    EXPECT_EQ(windowed.commands, lockstep.commands);
    EXPECT_EQ(windowed.stderrText.find(kFellBack), std::string::npos) << windowed.stderrText;
    // The pseudo-terminal may merge two quick flushes into one packet, so the simulator can see
    // one purge less than was made, in either run; a purge inside a window would add one a
    // command, which this still catches.
    constexpr std::size_t kMergedFlushes = 2;
    EXPECT_LE(Count(windowed.log, "purge"), Count(lockstep.log, "purge") + kMergedFlushes);
}

// The board keeps 6 bytes of a burst beyond its first command: a reply goes missing, the
// program says so once and carries the work on in lockstep to the same result.
TEST_P(WindowedCommand, FallsBackOnALossyInputBufferToTheSameResult) {
    vorn::sim::SimConfig lossy;
    lossy.rxBuffer = 6;
    const Outcome lockstep = RunOnBench(GetParam().args, 1);
    const Outcome windowed = RunOnBench(GetParam().args, 8, lossy);
    EXPECT_EQ(windowed.result.status, lockstep.result.status) << windowed.result.err;
    EXPECT_EQ(windowed.result.out, lockstep.result.out);
    EXPECT_EQ(windowed.result.err, lockstep.result.err);
    const bool lost = std::ranges::any_of(
        windowed.log, [](const std::string& line) { return line.starts_with("rx-overrun"); });
    const std::size_t notices = [&] {
        std::size_t count = 0;
        for (auto at = windowed.stderrText.find(kFellBack); at != std::string::npos;
             at = windowed.stderrText.find(kFellBack, at + 1)) {
            ++count;
        }
        return count;
    }();
    // Where the window never filled past the buffer, nothing was lost and nothing is said.
    EXPECT_EQ(lost, GetParam().fillsTheWindow);
    EXPECT_EQ(notices, lost ? 1U : 0U) << windowed.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowedCommand, testing::ValuesIn(kWindowCases),
                         vorn::test::CaseName());

TEST(Window, LockstepPurgesBeforeEveryCommandAndAWindowDoesNot) {
    const Outcome lockstep = RunOnBench({"scan", "--list"}, 1);
    const Outcome windowed = RunOnBench({"scan", "--list"}, 8);
    EXPECT_GE(Count(lockstep.log, "purge"), 3U * 128U);
    EXPECT_LE(Count(windowed.log, "purge"), 128U + 8U);  // about one a probe
}

TEST(Window, BadValuesAreUsageErrorsAndNothingIsSent) {
    for (const Words& args : {Words{"--window", "0", "scan"}, Words{"--window=65", "scan"},
                              Words{"--window", "eight", "scan"}, Words{"scan", "--window"},
                              Words{"scan", "--window=", "-y"}}) {
        SimBench bench;
        const CliResult result = bench.Run(args);
        EXPECT_EQ(result.status, kExitUsage) << args.front() << " " << args.back();
        EXPECT_NE(result.err.find("--window needs a number of commands, 1 to 64"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(bench.Commands().empty());
    }
}

}  // namespace
}  // namespace vorn::cli::test
