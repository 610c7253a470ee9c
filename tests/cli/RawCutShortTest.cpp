// raw cut short by a signal: how the run leaves the bus after each kind of operation.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/RawOps.h"
#include "cli/commands/Commands.h"
#include "cli/commands/Raw.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;
using Commands = std::vector<std::string>;

// A run cut short by a signal after some operations, and how it leaves the bus.
struct CutShort {
    const char* name;
    std::vector<std::string> ops;
    // How many times the run may ask for a pending signal and be told there is none; the next time
    // it asks, it gets SIGINT.
    int opsBeforeSignal;
    // The whole wire traffic expected: the operations carried out, then whatever the run adds to
    // release the bus.
    Commands sent;
};

// A NACKed read is added only where a device may still be sending. After "read-ack" (a2 01) both
// a2 00 and a3 00 are additions; after "read-nack" the a2 00 is the operation itself and only the
// stop is added. 93 addresses 0x49, which nothing acknowledges, so a stop is enough. After the
// run's own stop nothing is added.
const CutShort kCutShort[] = {
    {"AfterAnAcknowledgedRead",
     {"start", "write", "91", "read-ack", "read-ack", "stop"},
     3,
     {"a0 00", "a1 91", "a2 01", "a2 00", "a3 00"}},
    {"AfterTheReadAddress",
     {"start", "write", "91", "read-nack", "stop"},
     2,
     {"a0 00", "a1 91", "a2 00", "a3 00"}},
    {"AfterARefusedReadAddress",
     {"start", "write", "93", "read-nack", "stop"},
     2,
     {"a0 00", "a1 93", "a3 00"}},
    {"AfterANackedRead",
     {"start", "write", "91", "read-nack", "stop"},
     3,
     {"a0 00", "a1 91", "a2 00", "a3 00"}},
    {"AfterAWrite",
     {"start", "write", "90", "write", "00", "stop"},
     3,
     {"a0 00", "a1 90", "a1 00", "a3 00"}},
    {"AfterTheStop",
     {"start", "write", "91", "read-ack", "stop", "reset"},
     4,
     {"a0 00", "a1 91", "a2 01", "a3 00"}},
};

class RawCutShort : public testing::TestWithParam<CutShort> {};

TEST_P(RawCutShort, ReleasesTheBusWithANackedReadWhereTheDeviceWasLeftSending) {
    const CutShort& c = GetParam();
    SimBench bench;
    std::ostringstream out;
    std::ostringstream err;
    {
        // The inner scope closes the port when it ends; the wait for "close" below would fail if
        // the adapter were still alive.
        CBusAdapter bus(bench.Path().c_str());
        ASSERT_TRUE(bus.IsFound());
        // Drops what opening the port logged, so that the comparison starts with the run's first
        // command.
        bench.Sim().ClearLog();
        int checks = 0;
        // The count stands for operations only as long as the run asks once before each. With
        // opsBeforeSignal 3, the first three calls return 0 and the fourth returns SIGINT, so the
        // fourth operation is not sent.
        CommandContext context{.bus = bus, .out = out, .err = err, .pendingSignal = [&] {
                                   return ++checks > c.opsBeforeSignal ? SIGINT : 0;
                               }};
        EXPECT_EQ(cli::Run(context, RawRequest{ParseRawOps(c.ops)}), kExitSignalBase + SIGINT);
    }
    ASSERT_TRUE(bench.Sim().WaitForLog("close"));
    EXPECT_EQ(bench.Commands(), c.sent);
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, RawCutShort, testing::ValuesIn(kCutShort),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
