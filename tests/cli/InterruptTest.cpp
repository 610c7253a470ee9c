// A signal pending between two operations of a command's bus work: the command stops there,
// releases the bus with a stop where one is owed, prints only what is whole and exits with
// 128 + the signal.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/RegisterRequests.h"
#include "cli/TransferMessages.h"
#include "cli/commands/Commands.h"
#include "cli/commands/Scan.h"
#include "cli/commands/Transfer.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;

struct InterruptCase {
    const char* name;
    Request request;
    int checksBeforeSignal;  // the interruption checks that find nothing pending
    int signal;
    Commands commands;  // what reached the board
    std::string out;
};

Commands Joined(Commands first, const Commands& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

const InterruptCase kCases[] = {
    {"ScanBetweenProbes", ScanRequest{.first = 0, .last = 0x7f}, 5, SIGTERM, ExpectedProbes(5), ""},
    {"TransferBetweenBytes",
     TransferRequest{ParseTransferMessages(std::vector<std::string>{"r8@0x50"})},
     4,  // start, address, two reads; the read cut short ends with a NACKed byte
     SIGINT, Commands{"a0 00", "a1 a1", "a2 01", "a2 01", "a2 00", "a3 00"}, ""},
    {"DumpBetweenRegisters", DumpRequest{{0x50, false}, 0x00, 0xFF, false},
     7 * 17 + 2,  // 17 registers, then start and address; the register pointer is a write
                  // message under way, which goes out whole before the stop
     SIGINT, Joined(RegisterByRegister(0x00, 0x10), {"a0 00", "a1 a0", "a1 11", "a3 00"}),
     std::string(kDumpHeader) +
         "00: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................\n"},
};

class InterruptTest : public testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, StopsThereReleasesTheBusAndPrintsOnlyWholeResults) {
    const InterruptCase& c = GetParam();
    SimBench bench;
    int checks = 0;
    std::ostringstream out;
    std::ostringstream err;
    {
        CBusAdapter bus(bench.Path().c_str());
        ASSERT_TRUE(bus.IsFound());
        bench.Sim().ClearLog();
        CommandContext context{.bus = bus, .out = out, .err = err, .pendingSignal = [&] {
                                   return ++checks > c.checksBeforeSignal ? c.signal : 0;
                               }};
        const int status = cli::Run(context, c.request);
        EXPECT_EQ(status, kExitSignalBase + c.signal);
    }
    ASSERT_TRUE(bench.Sim().WaitForLog("close"));
    EXPECT_EQ(bench.Commands(), c.commands);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), "") << "an interrupt is no failure to report";
}

INSTANTIATE_TEST_SUITE_P(Commands, InterruptTest, testing::ValuesIn(kCases),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
