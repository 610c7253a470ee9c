// An adapter that vanishes mid-session or stops answering: a vanished device ends the command at
// once with one "the serial device is gone", a silent one fails every operation within its
// time-out; either way vorn-cli exits 1 and sleeps rather than spins while it waits.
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
    const char* errorText;   // what stderr must say, once
    std::size_t failedLines;  // output lines of operations that failed (raw prints one each)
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

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_P(LostAdapter, TheCommandEndsInTimeSaysWhyAndExits1WithoutSpinning) {
    const Case& c = GetParam();
    test::PortEnvironment ports;
    test::RunningSim board(c.board);
    ports.Set(1, board.SlavePath());

    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, cli::kExitBusFailure) << run.err;
    EXPECT_EQ(Occurrences(run.err, c.errorText), 1u) << run.err;
    EXPECT_EQ(Occurrences(run.out, ": failed ("), c.failedLines) << run.out;
    EXPECT_GE(run.wall, c.leastWall);
    EXPECT_LT(run.wall, c.exchanges * kExchangeBound + std::chrono::seconds(2));
    EXPECT_LT(run.cpu, run.wall / kCpuShareDivisor + kStartupCpuAllowance)
        << "CPU " << run.cpu.count() << " us over " << run.wall.count() << " us";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostAdapter,
    testing::Values(
        // Two probes answered, then the board is gone: the scan ends there.
        Case{"VanishesMidScan",
             VanishingAfter(6),
             {"scan"},
             8,
             milliseconds(0),
             "vorn-cli: scan: the serial device is gone (Input/output error)\n",
             0},
        // One line for the operation that met the gone device, then nothing more is tried.
        Case{"VanishesMidRaw", VanishingAfter(3), RawOps(4), 4, milliseconds(0),
             "vorn-cli: raw: stopped after 4 of 16 operations: the serial device is gone "
             "(Input/output error)\n",
             1},
        Case{"VanishesMidTransfer",
             VanishingAfter(3),
             {"transfer", "-y", "w3@0x50", "0x00", "0x01", "0x02"},
             4,
             milliseconds(0),
             "data byte 2 of 3 (0x01): the serial device is gone (Input/output error)\n",
             0},
        // Nobody answers: every exchange waits out its 60 or 80 ms, asleep.
        Case{"SilentBoard", Silent(), RawOps(4), 16, 12 * milliseconds(60) + 4 * milliseconds(80),
             "raw: 16 of 16 operations failed", 16}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::faults
