// A bus that an earlier program left held (a device still sending after a read that was not
// ended with a NACK): each command's first start resets it once and starts again, --trace says
// so, and a bus the reset does not free fails the command in those words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using Commands = std::vector<std::string>;
using vorn::test::PrintTo;

// raw acknowledges a byte and stops: the EEPROM goes on driving the data line.
void LeaveTheBusHeld(SimBench& bench) {
    const CliResult held = bench.Run({"raw", "start", "write", "a1", "read-ack", "stop"});
    ASSERT_EQ(held.status, kExitOk) << held.err;
}

struct HeldCase {
    const char* name;
    std::vector<std::string> args;
    Commands begins;  // the first commands the board got after the bus was left held
};

const HeldCase kHeldCases[] = {
    {"Get", {"get", "-y", "0x68", "0x08"}, {"a0 00", "a4 00", "a0 00", "a1 d0", "a1 08"}},
    {"Scan", {"scan", "--list"}, {"a0 00", "a1 00", "a3 00", "a4 00", "a0 00", "a1 00", "a3 00"}},
    {"Transfer", {"transfer", "-y", "r1@0x68"}, {"a0 00", "a4 00", "a0 00", "a1 d1", "a2 00"}},
};

class HeldBusCommand : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldBusCommand, ResetsTheBusOnceAndGoesOn) {
    SimBench bench;
    LeaveTheBusHeld(bench);
    const CliResult result = bench.Run(GetParam().args);  // the log holds this run's alone
    EXPECT_EQ(result.status, kExitOk) << result.err;
    const Commands sent = bench.Commands();
    ASSERT_GE(sent.size(), GetParam().begins.size());
    EXPECT_EQ(Commands(sent.begin(),
                       sent.begin() + static_cast<std::ptrdiff_t>(GetParam().begins.size())),
              GetParam().begins);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "a4 00"), 1) << "reset more than once";
}

INSTANTIATE_TEST_SUITE_P(Commands, HeldBusCommand, testing::ValuesIn(kHeldCases),
                         vorn::test::CaseName());

TEST(HeldBus, TraceSaysTheBusWasHeldAndReset) {
    SimBench bench;
    LeaveTheBusHeld(bench);
    const CliResult result = bench.Run({"--trace", "get", "-y", "0x68", "0x08"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_NE(result.err.find("a0 00 -> e0"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("start: the bus is held by a device (status 0xe0)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("a4 00 -> b4"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("reset: ok"), std::string::npos) << result.err;
}

TEST(HeldBus, ThatTheResetDoesNotFreeFailsTheCommandSayingSo) {
    sim::SimConfig stuck;
    stuck.stuckBus = true;
    SimBench bench(stuck);
    LeaveTheBusHeld(bench);
    const CliResult result = bench.Run({"get", "-y", "0x68", "0x08"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.err, "vorn-cli: get: the bus is held by a device (reset did not free it)\n");
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a4 00", "a0 00", "a3 00"}));
}

}  // namespace
}  // namespace vorn::cli::test
