// scan against the simulator: probe order and bytes, the grid, the list text, dead adapters.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/commands/Commands.h"
#include "cli/commands/Scan.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;

// The row gives an address's high digit and the column its low one: the sensor at 0x48 stands in
// row 40, column 8. Every row of cells ends in a space, which the exact comparison needs.
constexpr char kDefaultGrid[] =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n"
    "00: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- -- \n"
    "50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n"
    "60: -- -- -- -- -- -- -- -- 68 -- -- -- -- -- -- -- \n"
    "70: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- \n";

// The output and the wire are checked separately: a right grid could also come from extra or
// reordered probes, which the comparison with ExpectedProbes would catch.
TEST(ScanCommand, GridOfTheWholeBusFromExactlyTheDialogsProbes) {
    SimBench bench;
    const CliResult result = bench.Run({"scan", "-a", "-q"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, kDefaultGrid);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(bench.Commands(), ExpectedProbes());
}

// The list shows write addresses, the 7-bit ones shifted left by one: 0x48, 0x50 and 0x68 appear
// as 90h, a0h and d0h.
TEST(ScanCommand, ListPrintsTheDialogsStatusText) {
    SimBench bench;
    const CliResult found = bench.Run({"scan", "--list"});
    EXPECT_EQ(found.status, kExitOk);
    EXPECT_EQ(found.out, "The Following Addresses Were Found: 90h a0h d0h \n");
    EXPECT_EQ(bench.Commands(), ExpectedProbes());

    // A bus without devices is a valid result, so the scan still exits with success; that is what
    // sets it apart from the silent adapter in the next test.
    sim::SimConfig emptyBus;
    emptyBus.devices.clear();
    SimBench emptyBench(emptyBus);
    const CliResult none = emptyBench.Run({"scan", "--list"});
    EXPECT_EQ(none.status, kExitOk);
    EXPECT_EQ(none.out, "No Addresses Found\n");
}

TEST(ScanCommand, AdapterSilentOnAddressBytesIsNeverAnEmptyBus) {
    SimBench bench(WithFault(CommandFault::NoReply, {protocol::kCmdWrite}));
    const CliResult result = bench.Run({"scan", "-a", "-q"});
    // All 128 cells must read XX and count as unanswered although only four probes are sent: the
    // addresses skipped after the scan gives up are reported as unknown, not as absent.
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_NE(result.out.find("00: XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX XX \n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("--"), std::string::npos) << "no cell may look absent";
    EXPECT_NE(result.err.find("the adapter stopped answering"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("128 of 128 addresses went unanswered"), std::string::npos)
        << result.err;
    // Starts and stops are answered, address bytes never: a few probes tell, the rest would
    // only wait out their time-outs.
    EXPECT_EQ(bench.Commands(), ExpectedProbes(4));
}

TEST(ScanCommand, WrongStatusOnAddressByteIsAbsent) {
    // A wrong status is an answer: the address is simply not acknowledged.
    SimBench wrongWrite(WithFault(CommandFault::WrongStatus, {protocol::kCmdWrite}));
    // The fault is confined to the write command, so starts and stops still succeed and each probe
    // completes. All addresses then count as absent, even those of the default devices, and the
    // scan succeeds.
    const CliResult absent = wrongWrite.Run({"scan", "--list"});
    EXPECT_EQ(absent.status, kExitOk) << absent.err;
    EXPECT_EQ(absent.out, "No Addresses Found\n");
}

}  // namespace
}  // namespace vorn::cli::test
