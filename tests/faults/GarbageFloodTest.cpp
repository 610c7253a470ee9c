// A board that floods the line with random bytes behind every reply: each command is judged by
// its own reply alone, because it drops what waited before it, so no stale byte is a success.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/ExitCodes.h"
#include "sim/SimConfig.h"
#include "tests/faults/CliRun.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn::faults {
namespace {

// Behind the identification and every reply, as much as a terminal passes on in one piece:
// three scans' 1152 replies bring 1.1 MB.
constexpr std::size_t kBurst = sim::kMaxFloodBytes;
constexpr std::size_t kScanExchanges = 3 * 128;
constexpr std::size_t kScans = 3;
constexpr std::size_t kMegabyte = 1 << 20;

sim::SimConfig Flooding(sim::CommandFault fault = sim::CommandFault::None) {
    sim::SimConfig config;
    config.floodBytes = kBurst;
    config.commandFault = fault;
    return config;
}

TEST(GarbageFlood, ScanAndEepromReadBackComeOutAsOnAQuietLine) {
    test::PortEnvironment ports;
    test::RunningSim board(Flooding());
    ports.Set(1, board.SlavePath());

    for (std::size_t i = 0; i < kScans; ++i) {
        const CliRun scan = RunCli({"scan", "--list"});
        EXPECT_EQ(scan.status, cli::kExitOk) << scan.err;
        EXPECT_EQ(scan.out, "The Following Addresses Were Found: 90h a0h d0h \n");
    }
    const auto log = board.LogLines();
    ASSERT_EQ(CountLines(log, "cmd "), kScans * kScanExchanges);
    EXPECT_GE(CountLines(log, "cmd ") * kBurst, kMegabyte);

    const CliRun write = RunCli({"transfer", "-y", "w4@0x50", "0x20", "0x11", "0x22", "0x33"});
    EXPECT_EQ(write.status, cli::kExitOk) << write.err;
    const CliRun read = RunCli({"transfer", "-y", "w1@0x50", "0x20", "r3"});
    EXPECT_EQ(read.status, cli::kExitOk) << read.err;
    EXPECT_EQ(read.out, "0x11 0x22 0x33\n");
}

class FloodBehindWrongReplies : public testing::TestWithParam<sim::CommandFault> {};

// The bursts are half success codes: a command that read the previous burst instead of its own
// reply would succeed. With every reply wrong, every operation must fail.
TEST_P(FloodBehindWrongReplies, NoOperationSucceeds) {
    test::PortEnvironment ports;
    test::RunningSim board(Flooding(GetParam()));
    ports.Set(1, board.SlavePath());

    std::vector<std::string> args{"raw"};
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) {
        args.insert(args.end(), {"start", "write", "a0", "read-ack", "read-nack", "stop", "reset"});
    }
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, cli::kExitBusFailure);
    EXPECT_EQ(run.out.find(": ok"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("raw: 30 of 30 operations failed"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, FloodBehindWrongReplies,
                         testing::Values(sim::CommandFault::WrongStatus, sim::CommandFault::Echo),
                         [](const auto& fault) {
                             return fault.param == sim::CommandFault::Echo ? "Echo" : "WrongStatus";
                         });

}  // namespace
}  // namespace vorn::faults
