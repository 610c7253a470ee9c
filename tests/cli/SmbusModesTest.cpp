// SMBus's block transfers and PEC as get, set, dump and transfer make them against the
// simulator's EEPROM: the bytes on the wire, the output, and the checks that fail.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "sim/Eeprom.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"
#include "transaction/SmbusOps.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;
using Commands = std::vector<std::string>;
using Words = std::vector<std::string>;

const std::string kDumpHeader =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";

// An EEPROM that takes the next write at once, so that the cases can follow each other.
sim::SimConfig EepromWithoutWriteCycle() {
    sim::SimConfig config;
    config.kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::microseconds(0);
    return config;
}

TEST(SmbusModes, PecIsTheCrc8OfSmbus) {
    // The check value of CRC-8/SMBUS, from the catalogue of parametrised CRCs.
    const std::string check = "123456789";
    EXPECT_EQ(transaction::Pec({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xF4);
    const std::uint8_t first[] = {0xA0, 0x40};
    const std::uint8_t rest[] = {0x42};
    EXPECT_EQ(transaction::Pec(rest, transaction::Pec(first)), 0xDA) << "continued";
}

struct WireCase {
    const char* name;
    Words args;
    std::string out;
    Commands commands;
};

void ExpectOnTheWire(SimBench& bench, const WireCase& c) {
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitOk) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
    EXPECT_EQ(bench.Commands(), c.commands) << c.name;
}

// One bench, the steps in order: each reads what the ones before it wrote.
TEST(SmbusModes, ModesThatReadBackTheEepromPutTheirTransactionsOnTheWire) {
    SimBench bench(EepromWithoutWriteCycle());
    const Commands readFrom20 = {"a0 00", "a1 a0", "a1 20", "a0 00", "a1 a1"};
    const auto then = [](Commands first, const Commands& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const WireCase steps[] = {
        {"SMBus block write: the count goes first",
         {"set", "-y", "0x50", "0x20", "0x11", "0x22", "0x33", "s"},
         "",
         {"a0 00", "a1 a0", "a1 20", "a1 03", "a1 11", "a1 22", "a1 33", "a3 00"}},
        {"SMBus block read: the count is acknowledged and not printed",
         {"get", "-y", "0x50", "0x20", "s"},
         "0x11 0x22 0x33\n",
         then(readFrom20, {"a2 01", "a2 01", "a2 01", "a2 00", "a3 00"})},
        {"a read whose length comes from the device prints its count",
         {"transfer", "-y", "w1@0x50", "0x20", "r?"},
         "0x03 0x11 0x22 0x33\n",
         then(readFrom20, {"a2 01", "a2 01", "a2 01", "a2 00", "a3 00"})},
        {"-v gives such a read the length it had, its count included",
         {"transfer", "-y", "-v", "w1@0x50", "0x20", "r?"},
         "msg 0: addr 0x50, write, len 1, buf 0x20\n"
         "msg 1: addr 0x50, read, len 4, buf 0x03 0x11 0x22 0x33\n",
         then(readFrom20, {"a2 01", "a2 01", "a2 01", "a2 00", "a3 00"})},
        // 0xbd, the CRC-8 of a0 40 a1 42, is what a device with PEC sends after 0x42.
        {"the device's PEC put after the byte",
         {"transfer", "-y", "w3@0x50", "0x40", "0x42", "0xbd"},
         "",
         {"a0 00", "a1 a0", "a1 40", "a1 42", "a1 bd", "a3 00"}},
        {"a byte read with PEC: the data acknowledged, the PEC not",
         {"get", "-y", "0x50", "0x40", "bp"},
         "0x42\n",
         {"a0 00", "a1 a0", "a1 40", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}},
        {"words at even registers, shown as bytes",
         {"dump", "-y", "-r", "0x20-0x23", "0x50", "W"},
         kDumpHeader + "20: 03 11 22 33 " + std::string(12 * 3, ' ') + "   ?\?\"3" +
             std::string(12, ' ') + "\n",
         then(then(readFrom20, {"a2 01", "a2 00", "a3 00"}),
              {"a0 00", "a1 a0", "a1 22", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"})},
        {"consecutive bytes: FIRST alone, then a receive byte each",
         {"dump", "-y", "-r", "0x20-0x21", "0x50", "c"},
         kDumpHeader + "20: 03 11 " + std::string(14 * 3, ' ') + "   ??" + std::string(14, ' ') +
             "\n",
         {"a0 00", "a1 a0", "a1 20", "a3 00", "a0 00", "a1 a1", "a2 00", "a3 00", "a0 00", "a1 a1",
          "a2 00", "a3 00"}},
    };
    for (const WireCase& step : steps) {
        ExpectOnTheWire(bench, step);
    }
}

// Writes that nothing reads back: each on a board of its own.
const WireCase kWrites[] = {
    // 0xda is the CRC-8 of a0 40 42.
    {"ByteWithPec",
     {"set", "-y", "0x50", "0x40", "0x42", "bp"},
     "",
     {"a0 00", "a1 a0", "a1 40", "a1 42", "a1 da", "a3 00"}},
    {"ShortWriteOfTheRegisterAlone",
     {"set", "-y", "0x50", "0x40", "c"},
     "",
     {"a0 00", "a1 a0", "a1 40", "a3 00"}},
};

class SmbusWrite : public testing::TestWithParam<WireCase> {};

TEST_P(SmbusWrite, PutsItsTransactionOnTheWire) {
    SimBench bench(EepromWithoutWriteCycle());
    ExpectOnTheWire(bench, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Writes, SmbusWrite, testing::ValuesIn(kWrites), vorn::test::CaseName());

TEST(SmbusModes, QuestionShowsALengthTheDeviceGivesAsI2ctransferDoes) {
    SimBench bench;
    const CliResult declined = bench.Run({"transfer", "w1@0x50", "0x20", "r?"}, "n\n", true);
    EXPECT_EQ(declined.status, kExitUsage);
    EXPECT_NE(declined.err.find("msg 0: addr 0x50, write, len 1, buf 0x20\n"
                                "msg 1: addr 0x50, read, len TBD\n"),
              std::string::npos)
        << declined.err;
    EXPECT_TRUE(bench.Commands().empty());
}

struct CheckCase {
    const char* name;
    Words args;
    const char* err;
    Commands tail;  // the last commands sent: the ending of the failed transaction
};

class SmbusCheckFails : public testing::TestWithParam<CheckCase> {};

// 0x20 holds 03 11 22 33, the rest of the EEPROM is erased (ff).
TEST_P(SmbusCheckFails, SaysWhyAndEndsTheTransactionCleanly) {
    const CheckCase& c = GetParam();
    SimBench bench(EepromWithoutWriteCycle());
    ASSERT_EQ(bench.Run({"transfer", "-y", "w5@0x50", "0x20", "3", "0x11", "0x22", "0x33"}).status,
              kExitOk);
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    const Commands commands = bench.Commands();
    ASSERT_GE(commands.size(), c.tail.size());
    EXPECT_EQ(Commands(commands.end() - static_cast<std::ptrdiff_t>(c.tail.size()), commands.end()),
              c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, SmbusCheckFails,
    testing::Values(
        // 0xb8 is the CRC-8 of a0 20 a1 03; the EEPROM sends 0x11 after 0x03.
        CheckCase{"PecMismatch",
                  {"get", "-y", "0x50", "0x20", "bp"},
                  "vorn-cli: get: PEC mismatch (read 0x11, expected 0xb8)\n",
                  {"a2 01", "a2 00", "a3 00"}},
        // Write byte, read byte: each its own transaction with its own PEC (0xf8 over a0 20, the
        // expected 0x7a over a1 11). The EEPROM stores the first PEC at 0x20 and sends 0x11
        // from 0x21, then 0x22 where the PEC should be.
        CheckCase{
            "PecOfEachTransactionOfWriteThenRead",
            {"get", "-y", "0x50", "0x20", "cp"},
            "vorn-cli: get: PEC mismatch (read 0x22, expected 0x7a)\n",
            {"a1 a0", "a1 20", "a1 f8", "a3 00", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}},
        // An erased count (ff) was acknowledged: one byte more with NACK lets the device go.
        CheckCase{"BlockCountOutOfRange",
                  {"get", "-y", "0x50", "0x30", "s"},
                  "vorn-cli: get: block count 0xff is not 1 to 32\n",
                  {"a1 a1", "a2 01", "a2 00", "a3 00"}},
        CheckCase{"DeviceLengthOutOfRange",
                  {"transfer", "-y", "w1@0x50", "0x30", "r?"},
                  "vorn-cli: transfer: msg 1 (r?): the device's count 0xff is not 1 to 32\n",
                  {"a1 a1", "a2 01", "a2 00", "a3 00"}}),
    vorn::test::CaseName());

TEST(SmbusModes, DumpWhoseDeviceVanishesShowsTheRowsReadAndTheRestAsFailed) {
    sim::SimConfig config;
    config.disconnectAfter = 7 * 18;  // 18 registers read, each in its seven commands
    SimBench bench(config);
    const CliResult result = bench.Run({"dump", "-y", "0x50", "0x00", "0x1f"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out, kDumpHeader +
                              "00: ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff    "
                              "................\n"
                              "10: ff ff XX XX XX XX XX XX XX XX XX XX XX XX XX XX    "
                              "..XXXXXXXXXXXXXX\n");
    EXPECT_EQ(result.err, "vorn-cli: dump: the serial device is gone (Input/output error)\n");
}

}  // namespace
}  // namespace vorn::cli::test
