// An adapter that vanishes mid-session or stops answering: vorn-cli fails every later operation
// within its time-out, says so, exits 1, and sleeps rather than spins while it waits.
#include <gtest/gtest.h>

#include <chrono>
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

using std::chrono::milliseconds;
using vorn::test::PrintTo;

// The most one exchange may take: the caller's waits for its write and its one-byte reply.
constexpr milliseconds kExchangeBound{100 + 80};
// Start-up of the program (loading, the 50 ms settle, the identification read) may take CPU of
// its own; spinning through the exchanges' waits would take about as much CPU as wall time.
constexpr milliseconds kStartupCpuAllowance{250};
constexpr int kCpuShareDivisor = 4;

struct Case {
    const char* name;
    sim::SimConfig board;
    std::vector<std::string> args;
    std::size_t exchanges;   // the commands the program makes
    milliseconds leastWall;  // the port's time-outs that must run, at least
    const char* errorText;   // what stderr must say
};

sim::SimConfig VanishingAfter(unsigned commands) {
    sim::SimConfig config;
    config.disconnectAfter = commands;
    return config;
}

sim::SimConfig Silent() {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    return config;
}

std::vector<std::string> RawOps(std::size_t repeats) {
    std::vector<std::string> ops{"raw"};
    for (std::size_t i = 0; i < repeats; ++i) {
        ops.insert(ops.end(), {"start", "write", "a0", "read-ack", "stop"});
    }
    return ops;
}

class LostAdapter : public testing::TestWithParam<Case> {};

TEST_P(LostAdapter, EveryLaterOperationFailsInTimeAndTheProgramExits1WithoutSpinning) {
    const Case& c = GetParam();
    test::PortEnvironment ports;
    test::RunningSim board(c.board);
    ports.Set(1, board.SlavePath());

    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, cli::kExitBusFailure) << run.err;
    EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
    EXPECT_GE(run.wall, c.leastWall);
    EXPECT_LT(run.wall, c.exchanges * kExchangeBound + std::chrono::seconds(2));
    EXPECT_LT(run.cpu, run.wall / kCpuShareDivisor + kStartupCpuAllowance)
        << "CPU " << run.cpu.count() << " us over " << run.wall.count() << " us";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostAdapter,
    testing::Values(
        // Two probes answered, then the board is gone: the scan stops once the adapter has
        // stopped answering altogether, and the 126 others are unknown.
        Case{"VanishesMidScan",
             VanishingAfter(6),
             {"scan", "-a"},
             384,
             milliseconds(0),
             "126 of 128 addresses went unanswered"},
        Case{"VanishesMidRaw", VanishingAfter(3), RawOps(4), 16, milliseconds(0),
             "raw: 13 of 16 operations failed"},
        Case{"VanishesMidTransfer",
             VanishingAfter(3),
             {"transfer", "-y", "w3@0x50", "0x00", "0x01", "0x02"},
             6,
             milliseconds(0),
             "data byte 2 of 3"},
        // Nobody answers: every exchange waits out its 60 or 80 ms, asleep.
        Case{"SilentBoard", Silent(), RawOps(4), 16, 12 * milliseconds(60) + 4 * milliseconds(80),
             "raw: 16 of 16 operations failed"}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
