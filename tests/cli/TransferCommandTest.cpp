// transfer against the simulator: wire order, NACK on each read's last byte, failures.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/TransferMessages.h"
#include "cli/commands/Commands.h"
#include "cli/commands/Transfer.h"
#include "sim/TemperatureSensor.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;
using vorn::test::PrintTo;
using Commands = std::vector<std::string>;

// The write's register pointer byte 0x10 counts among the three bytes of w3, so two data bytes
// reach the EEPROM. Both runs share one bench, because the second reads back what the first
// stored.
TEST(TransferCommand, WritesThenReadsBackTheEepromWithRepeatedStart) {
    SimBench bench;
    const CliResult write = bench.Run({"transfer", "-y", "w3@0x50", "0x10", "0xde", "173"});
    EXPECT_EQ(write.status, kExitOk) << write.err;
    EXPECT_EQ(write.out, "");
    // Each a1 command carries one byte. The first is the address shifted left with the direction
    // bit below it, so 0x50 gives a0 for a write and a1 for a read. The decimal argument 173 goes
    // out as ad.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a0", "a1 10", "a1 de", "a1 ad", "a3 00"}));

    const CliResult read = bench.Run({"transfer", "-y", "w1@0x50", "0x10", "r3"});
    EXPECT_EQ(read.status, kExitOk) << read.err;
    // Reading starts at 0x10, so de and ad come back from 0x10 and 0x11. The third byte is from
    // 0x12, which the test didn't write, and reads as ff.
    EXPECT_EQ(read.out, "0xde 0xad 0xff\n");
    // Every byte read is acknowledged but the last, which is read with NACK before the stop.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a0", "a1 10", "a0 00", "a1 a1", "a2 01",
                                          "a2 01", "a2 00", "a3 00"}));
}

// A message without an address takes that of the message before it: r2 goes to 0x48, while r1@0x50
// names a new device. The messages are joined by repeated starts, with a single stop at the end.
TEST(TransferCommand, OneLinePerReadMessageAndLastByteOfEachNacked) {
    sim::SimConfig config;
    // 21.5 reads as 0x15 0x80: 0x15 is 21, and 0x80 is 128/256, the half degree.
    config.kindSettings.Of<sim::TemperatureSensorSettings>().temperature = 21.5;
    SimBench bench(config);
    const CliResult result = bench.Run({"transfer", "-y", "w1@0x48", "0", "r2", "r1@0x50"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "0x15 0x80\n0xff\n");
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 90", "a1 00", "a0 00", "a1 91", "a2 01",
                                          "a2 00", "a0 00", "a1 a1", "a2 00", "a3 00"}));
}

// With no data bytes there is nothing after the acknowledged address, so the stop follows at once:
// 0x68 shifted left gives d0.
TEST(TransferCommand, ZeroLengthWriteSendsTheAddressAlone) {
    SimBench bench;
    EXPECT_EQ(bench.Run({"transfer", "-y", "w0@0x68"}).status, kExitOk);
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 d0", "a3 00"}));
}

// One fault and the error it must give. The expected text leaves out the program and command
// prefix and the newline, which the test adds, so a case holds just the part that varies.
struct FailureCase {
    const char* name;
    sim::SimConfig config;
    std::vector<std::string> args;
    const char* expectedError;
    Commands expectedCommands;  // ends with the stop that releases the bus
};

class TransferFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(TransferFailure, StopsReleasesTheBusAndSaysWhereAndHow) {
    const FailureCase& c = GetParam();
    SimBench bench(c.config);
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.err, std::string("vorn-cli: transfer: ") + c.expectedError + "\n");
    EXPECT_EQ(bench.Commands(), c.expectedCommands);
}

// Messages count from 0 and data bytes from 1. NoReplyToARead loses the first read's reply after
// the address was acknowledged, so a byte is read with NACK (a2 00) before the stop.
// WrongStatusOnStart still sends a stop, though its start failed. EchoOnDataWrite hits every write
// command, so the address byte fails first, its status a1 being the command code sent back, and
// 0x42 stays unsent. A failed final stop belongs to no message, so its error names none.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFailure,
    testing::Values(
        FailureCase{
            "AbsentDevice",
            {},
            {"transfer", "-y", "r4@0x51"},
            "msg 0 (r4@0x51): address 0x51 (read, byte 0xa3): not acknowledged (status 0xe1)",
            {"a0 00", "a1 a3", "a3 00"}},
        FailureCase{"NoReplyToARead",
                    WithFault(CommandFault::NoReply, {protocol::kCmdRead}),
                    {"transfer", "-y", "w1@0x50", "0", "r2"},
                    "msg 1 (r2): data byte 1 of 2: no reply",
                    {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}},
        FailureCase{"WrongStatusOnStart",
                    WithFault(CommandFault::WrongStatus, {protocol::kCmdStart}),
                    {"transfer", "-y", "r1@0x50"},
                    "msg 0 (r1@0x50): start: wrong status 0xb1",
                    {"a0 00", "a3 00"}},
        FailureCase{
            "EchoOnDataWrite",
            WithFault(CommandFault::Echo, {protocol::kCmdWrite}),
            {"transfer", "-y", "w1@0x50", "0x42"},
            "msg 0 (w1@0x50): address 0x50 (write, byte 0xa0): not acknowledged (status 0xa1)",
            {"a0 00", "a1 a0", "a3 00"}},
        FailureCase{"FinalStopUnanswered",
                    WithFault(CommandFault::NoReply, {protocol::kCmdStop}),
                    {"transfer", "-y", "w1@0x50", "0x00"},
                    "stop: no reply",
                    {"a0 00", "a1 a0", "a1 00", "a3 00"}}),
    vorn::test::CaseName());

// Output and error are held apart because a failed run fills both: the messages carried out go to
// one, the failure to the other.
struct VerboseCase {
    const char* name;
    std::vector<std::string> args;
    int expectedStatus;
    const char* expectedOut;
    const char* expectedError;
};

class TransferVerbose : public testing::TestWithParam<VerboseCase> {};

// -v prints as i2ctransfer -v: after the transfer, on standard output, every message carried
// out with the bytes read, and nothing of the message that failed or of those after it.
TEST_P(TransferVerbose, PrintsTheMessagesCarriedOutAfterTheTransfer) {
    const VerboseCase& c = GetParam();
    sim::SimConfig config;
    config.kindSettings.Of<sim::TemperatureSensorSettings>().temperature = 21.5;
    SimBench bench(config);
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, c.expectedStatus);
    EXPECT_EQ(result.out, c.expectedOut);
    EXPECT_EQ(result.err, c.expectedError);
}

// In FailedPartWay message 2 fails at its address, so 0 and 1 are printed and the r1 after it is
// not. When message 0 fails, standard output stays empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, TransferVerbose,
    testing::Values(
        VerboseCase{"WritesReadsAndAnAddressAlone",
                    {"transfer", "-y", "-v", "w1@0x48", "0", "r2", "r1@0x50", "w0@0x68"},
                    kExitOk,
                    "msg 0: addr 0x48, write, len 1, buf 0x00\n"
                    "msg 1: addr 0x48, read, len 2, buf 0x15 0x80\n"
                    "msg 2: addr 0x50, read, len 1, buf 0xff\n"
                    "msg 3: addr 0x68, write, len 0\n",
                    ""},
        VerboseCase{"FailedPartWay",
                    {"transfer", "-y", "-v", "w1@0x48", "0", "r2", "w1@0x51", "0", "r1"},
                    kExitBusFailure,
                    "msg 0: addr 0x48, write, len 1, buf 0x00\n"
                    "msg 1: addr 0x48, read, len 2, buf 0x15 0x80\n",
                    "vorn-cli: transfer: msg 2 (w1@0x51): address 0x51 (write, byte 0xa2): not "
                    "acknowledged (status 0xe1)\n"},
        VerboseCase{"FailedAtTheFirst",
                    {"transfer", "-y", "-v", "r4@0x51", "r1@0x50"},
                    kExitBusFailure,
                    "",
                    "vorn-cli: transfer: msg 0 (r4@0x51): address 0x51 (read, byte 0xa3): not "
                    "acknowledged (status 0xe1)\n"}),
    vorn::test::CaseName());

TEST(TransferCommand, AdapterLostMidWriteNamesTheDataByteAndTriesNoStop) {
    sim::SimConfig config;
    // The count includes the start and the address, so 0x11 is the last byte to get through and
    // 0x22, byte 2 of 3, is the one reported.
    config.disconnectAfter = 3;  // start, address, first data byte
    SimBench bench(config);
    const CliResult result = bench.Run({"transfer", "-y", "w3@0x50", "0x11", "0x22", "0x33"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.err,
              "vorn-cli: transfer: msg 0 (w3@0x50): data byte 2 of 3 (0x22): the serial "
              "device is gone (Input/output error)\n");
    // The log has no a3 00, unlike the other failures: with the device gone, a stop could not
    // reach the bus.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 a0", "a1 11"}));
}

}  // namespace
}  // namespace vorn::cli::test
