// get and set against the simulator: wire bytes, word order, read-back (dump: DumpCommandTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "cli/ExitCodes.h"
#include "cli/RegisterRequests.h"
#include "cli/commands/Commands.h"
#include "sim/Eeprom.h"
#include "sim/TemperatureSensor.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/WireCommands.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using sim::CommandFault;
using vorn::test::PrintTo;
using Words = std::vector<std::string>;

// The sensor at 0x48 (21.5 C: temperature bytes 15 80; limit register 3 holds 50 00).
sim::SimConfig SensorAt21Point5() {
    sim::SimConfig config;
    config.kindSettings.Of<sim::TemperatureSensorSettings>().temperature = 21.5;
    return config;
}

// The failure messages print args[2], so every case needs at least three words.
struct GetCase {
    const char* name;
    Words args;
    std::string out;
    Commands commands;
};

// 0x48 goes on the wire as 90 for writing and 91 for reading. With a register, a second start
// without a stop turns the transaction round to reading; mode c puts a stop (a3 00) between the
// two instead. The last byte read is always refused with a2 00.
const GetCase kGetCases[] = {
    // The sensor's pointer is still at the temperature.
    {"ReceiveByte", {"get", "-y", "0x48"}, "0x15\n", {"a0 00", "a1 91", "a2 00", "a3 00"}},
    {"ByteData",
     {"get", "-y", "0x48", "3"},
     "0x50\n",
     {"a0 00", "a1 90", "a1 03", "a0 00", "a1 91", "a2 00", "a3 00"}},
    // A word is low byte first: the first byte read (15, acknowledged) is the low one.
    {"WordDataWithTheOptionLast",
     {"get", "0x48", "0", "w", "-y"},
     "0x8015\n",
     {"a0 00", "a1 90", "a1 00", "a0 00", "a1 91", "a2 01", "a2 00", "a3 00"}},
    {"WriteByteThenReadByteAtADecimalAddress",
     {"get", "-y", "72", "0x03", "c"},
     "0x50\n",
     {"a0 00", "a1 90", "a1 03", "a3 00", "a0 00", "a1 91", "a2 00", "a3 00"}},
};

class GetModeTest : public testing::TestWithParam<GetCase> {};

TEST_P(GetModeTest, PutsItsTransactionOnTheWireAndPrintsLikeI2cget) {
    const GetCase& c = GetParam();
    // Each case gets a fresh simulator. ReceiveByte names no register and depends on that: a
    // pointer moved to register 3 by another case would make it read 50 instead of 15.
    SimBench bench(SensorAt21Point5());
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitOk) << c.args[2] << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.args[2];
    EXPECT_EQ(bench.Commands(), c.commands) << c.args[2];
}

INSTANTIATE_TEST_SUITE_P(Modes, GetModeTest, testing::ValuesIn(kGetCases), vorn::test::CaseName());

// Two failures at different steps: an address nobody acknowledges, and a read that gets no reply.
// Either way the last command must be a stop.
TEST(GetCommand, FailureNamesTheStepAndReleasesTheBus) {
    SimBench absent;
    const CliResult refused = absent.Run({"get", "-y", "0x51", "0"});
    EXPECT_EQ(refused.status, kExitBusFailure);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "vorn-cli: get: address 0x51 (write, byte 0xa2): not acknowledged (status 0xe1)\n");
    // After the refused address (0x51 shifted left is a2) the register byte is not sent, only the
    // stop.
    EXPECT_EQ(absent.Commands(), (Commands{"a0 00", "a1 a2", "a3 00"}));

    // With just the read command silent, both address bytes and the register byte succeed, so the
    // failure falls on the first of the word's two reads.
    SimBench silent(WithFault(CommandFault::NoReply, {protocol::kCmdRead}));
    const CliResult noReply = silent.Run({"get", "-y", "0x50", "0", "w"});
    EXPECT_EQ(noReply.status, kExitBusFailure);
    EXPECT_EQ(noReply.err, "vorn-cli: get: read 1 of 2: no reply\n");
    // The acknowledged read left the device sending: one byte with NACK before the stop.
    EXPECT_EQ(silent.Commands(),
              (Commands{"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}));
}

// Goes through the clock's RAM, which keeps what is written, so that later runs on the same bench
// can check the bytes stored.
TEST(SetCommand, WritesByteAndWordLowByteFirst) {
    SimBench bench;
    const CliResult byte = bench.Run({"set", "-y", "0x68", "0x08", "0x5a"});
    EXPECT_EQ(byte.status, kExitOk) << byte.err;
    EXPECT_EQ(byte.out, "");
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 d0", "a1 08", "a1 5a", "a3 00"}));

    // 0x1234 is sent as 34, then 12, so 0x09 holds the low byte and 0x0a the high one.
    const CliResult word = bench.Run({"set", "-y", "0x68", "0x09", "0x1234", "w"});
    EXPECT_EQ(word.status, kExitOk) << word.err;
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 d0", "a1 09", "a1 34", "a1 12", "a3 00"}));
    // The clock's RAM kept them in wire order; get reads the word back in the same order.
    EXPECT_EQ(bench.Run({"get", "-y", "0x68", "0x0a"}).out, "0x12\n");
    EXPECT_EQ(bench.Run({"get", "-y", "0x68", "0x09", "w"}).out, "0x1234\n");
    // The word began at 0x09, so the byte set at 0x08 before it must be unchanged.
    EXPECT_EQ(bench.Run({"get", "-y", "0x68", "0x08"}).out, "0x5a\n");
}

TEST(SetCommand, ReadBackThatMatchesSaysSo) {
    SimBench bench;
    const CliResult matched = bench.Run({"set", "-y", "-r", "0x68", "0x08", "0x5a"});
    EXPECT_EQ(matched.status, kExitOk) << matched.err;
    EXPECT_EQ(matched.out, "Value 0x5a written, readback matched\n");
    // The read-back is a transaction of its own: the write ends with its stop, then the register
    // is addressed again and read after a repeated start.
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 d0", "a1 08", "a1 5a", "a3 00", "a0 00",
                                          "a1 d0", "a1 08", "a0 00", "a1 d1", "a2 00", "a3 00"}));
}

// The temperature register acknowledges writes and keeps nothing of them.
struct MismatchCase {
    const char* name;
    Words args;
    const char* err;
};

// The read-back has the width of the write. The sensor answers 19 00, which is 0x19 as a byte and
// 0x0019 as a word, since the first byte is the low one.
const MismatchCase kMismatches[] = {
    {"ByteWithTheOptionsJoined",
     {"set", "-yr", "0x48", "0", "0x42"},
     "vorn-cli: set: data mismatch - wrote 0x42, read back 0x19\n"},
    {"Word",
     {"set", "-y", "-r", "0x48", "0", "0x1234", "w"},
     "vorn-cli: set: data mismatch - wrote 0x1234, read back 0x0019\n"},
};

class SetReadBackMismatch : public testing::TestWithParam<MismatchCase> {};

// The writes themselves are acknowledged; the comparison alone makes the command fail, and nothing
// may reach standard output.
TEST_P(SetReadBackMismatch, SaysBothValues) {
    const MismatchCase& c = GetParam();
    SimBench bench;  // the sensor at 25.0 C: temperature bytes 19 00
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitBusFailure) << c.args.back();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Writes, SetReadBackMismatch, testing::ValuesIn(kMismatches),
                         vorn::test::CaseName());

// Compares whole log lines, reply included, so "cmd a1 a0 -> e1" counts the refused addresses and
// leaves out the acknowledged ones.
std::size_t CountLines(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

// Covers both sides of the retry limit: a write cycle of 30 ms is waited out, one of 5 s outlasts
// the command's patience.
TEST(SetCommand, ReadBackWaitsOutTheEepromWriteCycleButNotForever) {
    sim::SimConfig config;
    config.kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::milliseconds(30);
    SimBench bench(config);
    // The value can match only if the read-back's address is tried again after a refusal, because
    // the EEPROM is still busy when the write's stop has gone out.
    const CliResult result = bench.Run({"set", "-y", "-r", "0x50", "0x10", "0x42"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_EQ(result.out, "Value 0x42 written, readback matched\n");
    // The EEPROM ignored its address while it programmed the byte; it was asked again.
    EXPECT_GE(CountLines(bench.Log(), "cmd a1 a0 -> e1"), 1u);

    sim::SimConfig slow;
    slow.kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::seconds(5);
    SimBench slowBench(slow);
    // The write succeeds here too; "read back:" in the message tells that it was the later check
    // that failed, with the status of a refused address.
    const CliResult gaveUp = slowBench.Run({"set", "-y", "-r", "0x50", "0x10", "0x42"});
    EXPECT_EQ(gaveUp.status, kExitBusFailure);
    EXPECT_EQ(gaveUp.err,
              "vorn-cli: set: read back: address 0x50 (write, byte 0xa0): not acknowledged (status "
              "0xe1)\n");
    const auto log = slowBench.Commands();
    EXPECT_EQ(log.back(), "a3 00") << "the bus is released after the last try";
}

}  // namespace
}  // namespace vorn::cli::test
