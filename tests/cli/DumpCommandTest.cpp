// dump against the simulator: the grid register by register and sequential, failed registers,
// a sequential read cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/RegisterRequests.h"
#include "cli/commands/Commands.h"
#include "sim/Eeprom.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"

namespace vorn::cli::test {
namespace {

// Registers 06..12 of the EEPROM after a page write of "Hello", 00, 01, 7f at 08.
const std::string kPageDump = std::string(kDumpHeader) +
                              "00:                   ff ff 48 65 6c 6c 6f 00 01 7f    "
                              "      ..Hello.??\n"
                              "10: ff ff ff                                           "
                              "...             \n";

// One bench serves all four runs, so the three dumps read back what the transfer wrote. The
// expected text is shared by the two ranged dumps: how the registers are read may change the wire
// commands but never the grid.
TEST(DumpCommand, EepromAfterAPageWriteRegisterByRegisterAndSequentially) {
    sim::SimConfig config;
    // With a zero write cycle the first dump can follow the page write at once; an EEPROM does not
    // acknowledge its address while it is still programming.
    config.kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::microseconds(0);
    SimBench bench(config);
    ASSERT_EQ(bench
                  .Run({"transfer", "-y", "w9@0x50", "0x08", "0x48", "0x65", "0x6c", "0x6c", "0x6f",
                        "0x00", "0x01", "0x7f"})
                  .status,
              kExitOk);

    // 0x06 to 0x12 is 13 registers: two erased ones, the eight written at 0x08 to 0x0f, then three
    // erased ones in the next row. Both rows therefore have blank cells outside the range.
    const CliResult each = bench.Run({"dump", "-y", "0x50", "0x06", "0x12"});
    EXPECT_EQ(each.status, kExitOk) << each.err;
    EXPECT_EQ(each.out, kPageDump);
    EXPECT_EQ(bench.Commands(), RegisterByRegister(0x06, 0x12));

    // The same range in decimal, 6 to 18, read in one transaction.
    const CliResult sequential = bench.Run({"dump", "-y", "-s", "0x50", "6", "18"});
    EXPECT_EQ(sequential.status, kExitOk) << sequential.err;
    EXPECT_EQ(sequential.out, kPageDump);
    // The register pointer 06 is written once, then a repeated start turns to reading. Of the 13
    // reads, 12 are acknowledged (a2 01) and the last is not (a2 00), which ends the device's
    // sending before the stop.
    Commands expected = {"a0 00", "a1 a0", "a1 06", "a0 00", "a1 a1"};
    expected.insert(expected.end(), 12, "a2 01");
    expected.insert(expected.end(), {"a2 00", "a3 00"});
    EXPECT_EQ(bench.Commands(), expected);

    // Without a range the dump covers all 256 registers: row 00 with the written bytes, then
    // fifteen erased rows.
    const CliResult whole = bench.Run({"dump", "-y", "-s", "0x50"});
    EXPECT_EQ(whole.status, kExitOk) << whole.err;
    const std::string erasedRow =
        ": ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    ................\n";
    EXPECT_EQ(
        whole.out, std::string(kDumpHeader) +
                       "00: ff ff ff ff ff ff ff ff 48 65 6c 6c 6f 00 01 7f    "
                       "........Hello.??\n" +
                       [&] {
                           std::string rows;
                           for (const char* row : {"10", "20", "30", "40", "50", "60", "70", "80",
                                                   "90", "a0", "b0", "c0", "d0", "e0", "f0"}) {
                               rows += row + erasedRow;
                           }
                           return rows;
                       }());
}

TEST(DumpCommand, FailedRegistersAreXXAndEveryOneIsTried) {
    SimBench bench;
    // Nothing answers at 0x51 on this bench, so each of the four registers fails at its address
    // byte.
    const CliResult result = bench.Run({"dump", "-y", "0x51", "0", "3"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out, std::string(kDumpHeader) +
                              "00: XX XX XX XX                                        "
                              "XXXX            \n");
    // The four failures make one line: the count, then the cause of the first. Byte 0xa2 is 0x51
    // shifted left by one with the write bit 0.
    EXPECT_EQ(result.err,
              "vorn-cli: dump: 4 of 4 registers failed (marked XX; first register 0x00: address "
              "0x51 (write, byte 0xa2): not acknowledged (status 0xe1))\n");
    Commands expected;
    // Each register gets its own start, refused address and stop, so one failure leaves no open
    // transaction for the next.
    for (int i = 0; i < 4; ++i) {
        expected.insert(expected.end(), {"a0 00", "a1 a2", "a3 00"});
    }
    EXPECT_EQ(bench.Commands(), expected);
}

TEST(DumpCommand, SequentialReadCutShortKeepsWhatCameAndMarksTheRest) {
    sim::SimConfig config;
    config.disconnectAfter = 7;  // start, address, FIRST, start, address, two reads
    SimBench bench(config);
    // 0x0e to 0x11 straddles two rows. The two bytes that arrive fill the end of row 00, and the
    // third read fails, so 0x10 and 0x11 are both XX although 0x11 was never asked for.
    const CliResult result = bench.Run({"dump", "-y", "-s", "0x50", "0x0e", "0x11"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out, std::string(kDumpHeader) +
                              "00:                                           ff ff    "
                              "              ..\n"
                              "10: XX XX                                              "
                              "XX              \n");
    // The board is gone: no stop is tried on a device that is not there.
    EXPECT_EQ(result.err,
              "vorn-cli: dump: sequential read: read 3 of 4: the serial device is gone "
              "(Input/output error)\n");
}

}  // namespace
}  // namespace vorn::cli::test
