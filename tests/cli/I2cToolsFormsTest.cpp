// The i2c-tools forms against the simulator: wire commands and output of scan's range and
// probes, block reads and writes, masks, send byte, fill suffixes, dump's modes; the trace and
// the messages that say why a number or a line is refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "adapter/AdapterProtocol.h"
#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;
using Commands = std::vector<std::string>;
using Words = std::vector<std::string>;

const std::string kGridHeader = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
const std::string kDumpHeader =
    "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";

std::string Blanks(int cells) {
    return std::string(static_cast<std::size_t>(cells) * 3, ' ');
}

// The trace with each exchange's time ("   12.3 ms") as " T ms": the times vary from run to run.
std::string WithoutTimes(const std::string& trace) {
    std::istringstream in(trace);
    std::string text;
    for (std::string line; std::getline(in, line);) {
        const std::size_t ms = line.find(" ms  ");
        if (ms != std::string::npos) {
            const std::size_t number = line.find_last_not_of("0123456789.", ms - 1) + 1;
            const std::size_t blanks = line.find_last_not_of(' ', number - 1) + 1;
            if (number < ms && blanks < number) {
                line.replace(blanks, ms - blanks, " T");
            }
        }
        text += line + "\n";
    }
    return text;
}

Commands Probe(const char* address) {
    return {"a0 00", std::string("a1 ") + address, "a3 00"};
}

Commands Join(std::initializer_list<Commands> parts) {
    Commands all;
    for (const Commands& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct WireCase {
    const char* name;
    Words args;
    std::string out;
    Commands commands;  // empty: a full scan, three exchanges an address
};

void ExpectOnTheWire(SimBench& bench, const WireCase& c) {
    const CliResult result = bench.Run(c.args);
    EXPECT_EQ(result.status, kExitOk) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, c.out) << c.name;
    if (!c.commands.empty()) {
        EXPECT_EQ(bench.Commands(), c.commands) << c.name;
    } else {
        EXPECT_EQ(bench.Commands().size(), 128u * 3) << c.name;
    }
}

const Commands kReadRam3 = {"a0 00", "a1 d0", "a1 08", "a0 00", "a1 d1",
                            "a2 01", "a2 01", "a2 00", "a3 00"};

// One bench, the steps in order: the clock's RAM at 0x08 keeps what the earlier ones wrote.
TEST(I2cToolsForms, FormsThatReadBackTheRamPutTheirTransactionsOnTheWire) {
    SimBench bench;
    const WireCase steps[] = {
        {"block write",
         {"set", "-y", "0x68", "0x08", "1", "2", "3", "i"},
         "",
         {"a0 00", "a1 d0", "a1 08", "a1 01", "a1 02", "a1 03", "a3 00"}},
        {"block read", {"get", "-y", "0x68", "0x08", "i", "3"}, "0x01 0x02 0x03\n", kReadRam3},
        // 0x01 under mask 0x0f with 0xff: the high nibble stays, the low one is set.
        {"masked write",
         {"set", "-y", "-m", "0x0f", "0x68", "0x08", "0xff"},
         "",
         {"a0 00", "a1 d0", "a1 08", "a0 00", "a1 d1", "a2 00", "a3 00", "a0 00", "a1 d0", "a1 08",
          "a1 0f", "a3 00"}},
        {"fill pseudo-random",
         {"transfer", "-y", "w4@0x68", "0x08", "0x01p"},
         "",
         {"a0 00", "a1 d0", "a1 08", "a1 01", "a1 4e", "a1 c4", "a3 00"}},
        {"dump block with -r",
         {"dump", "-y", "-r", "0x08-0x0a", "0x68", "i"},
         kDumpHeader + "00: " + Blanks(8) + "01 4e c4 " + Blanks(5) + "   " + std::string(8, ' ') +
             "?N?" + std::string(5, ' ') + "\n",
         kReadRam3},
    };
    for (const WireCase& step : steps) {
        ExpectOnTheWire(bench, step);
    }
}

// Forms that read nothing an earlier one wrote: each on a board of its own.
const WireCase kForms[] = {
    {"SendByte", {"set", "-y", "0x48", "0x03"}, "", {"a0 00", "a1 90", "a1 03", "a3 00"}},
    {"FillUp",
     {"transfer", "-y", "w5@0x68", "0x08", "0xfe+"},
     "",
     {"a0 00", "a1 d0", "a1 08", "a1 fe", "a1 ff", "a1 00", "a1 01", "a3 00"}},
    {"FillDown",
     {"transfer", "-y", "w4@0x68", "0x08", "0x01-"},
     "",
     {"a0 00", "a1 d0", "a1 08", "a1 01", "a1 00", "a1 ff", "a3 00"}},
    {"FillSame",
     {"transfer", "-y", "w3@0x68", "0x08", "7="},
     "",
     {"a0 00", "a1 d0", "a1 08", "a1 07", "a1 07", "a3 00"}},
    // The sensor at 25.0 C sends 19 00; a word is low byte first.
    {"DumpWords",
     {"dump", "-y", "0x48", "0", "0", "w"},
     "     0,8  1,9  2,a  3,b  4,c  5,d  6,e  7,f\n00: 0019 " + std::string(7 * 5, ' ') + "\n",
     {"a0 00", "a1 90", "a1 00", "a0 00", "a1 91", "a2 01", "a2 00", "a3 00"}},
    {"ScanRangeWithReadProbe",
     {"scan", "-r", "0x48", "0x50"},
     kGridHeader + "00: " + Blanks(16) + "\n10: " + Blanks(16) + "\n20: " + Blanks(16) +
         "\n30: " + Blanks(16) + "\n40: " + Blanks(8) + "48 -- -- -- -- -- -- -- \n50: 50 " +
         Blanks(15) + "\n60: " + Blanks(16) + "\n70: " + Blanks(16) + "\n",
     Join({{"a0 00", "a1 91", "a2 00", "a3 00"},
           Probe("93"),
           Probe("95"),
           Probe("97"),
           Probe("99"),
           Probe("9b"),
           Probe("9d"),
           Probe("9f"),
           {"a0 00", "a1 a1", "a2 00", "a3 00"}})},
    // --list is the dialog's full scan whatever the range says.
    {"ListIgnoresTheRange",
     {"scan", "-r", "--list", "0x48", "0x50"},
     "The Following Addresses Were Found: 90h a0h d0h \n",
     {}},
};

class I2cToolsForm : public testing::TestWithParam<WireCase> {};

TEST_P(I2cToolsForm, PutsItsTransactionOnTheWireAndPrintsAsTheLinuxToolsDo) {
    SimBench bench;
    ExpectOnTheWire(bench, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Forms, I2cToolsForm, testing::ValuesIn(kForms), vorn::test::CaseName());

// i2cdetect's default probe: a read byte at 0x30..0x37 and 0x50..0x5f, where a quick write can
// corrupt an EEPROM, a quick write elsewhere; the reserved addresses are left alone.
TEST(I2cToolsForms, DefaultScanReadsWhereAWriteCanHurtAndLeavesTheReservedAddressesAlone) {
    SimBench bench;
    const CliResult result = bench.Run({"scan", "-y"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_TRUE(result.out.starts_with(kGridHeader + "00: " + Blanks(8) + "-- ")) << result.out;
    EXPECT_NE(result.out.find("50: 50 -- "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("70: -- -- -- -- -- -- -- -- " + Blanks(8) + "\n"), std::string::npos)
        << result.out;
    const auto write = [](const char* byte) { return Probe(byte); };
    const auto read = [](const char* byte) { return Commands{"a0 00", byte, "a3 00"}; };
    const Commands commands = bench.Commands();
    const auto at = [&](std::size_t first, std::size_t count) {
        return Commands(commands.begin() + static_cast<std::ptrdiff_t>(first),
                        commands.begin() + static_cast<std::ptrdiff_t>(first + count));
    };
    // Three exchanges a probe, one more for the byte read from the EEPROM at 0x50.
    EXPECT_EQ(commands.size(), (0x77u - 0x08u + 1) * 3 + 1);
    EXPECT_EQ(at(0, 3), write("10")) << "0x08";
    EXPECT_EQ(at((0x2f - 0x08) * 3, 6), Join({write("5e"), read("a1 61")})) << "0x2f, 0x30";
    EXPECT_EQ(at((0x37 - 0x08) * 3, 6), Join({read("a1 6f"), write("70")})) << "0x37, 0x38";
    EXPECT_EQ(at((0x4f - 0x08) * 3, 7), Join({write("9e"), {"a0 00", "a1 a1", "a2 00", "a3 00"}}))
        << "0x4f, and 0x50 read with NACK";
    EXPECT_EQ(at((0x5f - 0x08) * 3 + 1, 6), Join({read("a1 bf"), write("c0")})) << "0x5f, 0x60";
    EXPECT_EQ(at(commands.size() - 3, 3), write("ee")) << "0x77";
}

TEST(I2cToolsForms, ScanOfASilentAdapterEndsEarlyAndNeverPresentsAList) {
    SimBench bench(WithFault(sim::CommandFault::NoReply));
    const CliResult result = bench.Run({"scan", "--list"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_EQ(result.out, "") << "a partial list is not the bus";
    EXPECT_NE(result.err.find("128 of 128 addresses went unanswered"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("the adapter stopped answering"), std::string::npos) << result.err;
    EXPECT_EQ(bench.Commands().size(), 4u * 3) << "stopped after the silent probes in a row";
}

TEST(I2cToolsForms, DumpOfASilentAdapterEndsOnceItHasStoppedAnswering) {
    SimBench bench(WithFault(sim::CommandFault::NoReply));
    const CliResult result = bench.Run({"dump", "-y", "0x50", "0", "0x3f"});
    EXPECT_EQ(result.status, kExitBusFailure);
    EXPECT_NE(result.err.find("the adapter stopped answering"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("64 of 64 registers failed"), std::string::npos) << result.err;
    // Four register reads (start, then the release's stop each), then nothing more.
    EXPECT_EQ(bench.Commands().size(), 4u * 2);
    EXPECT_NE(result.out.find("30: XX XX"), std::string::npos) << "every row still shown";
}

TEST(I2cToolsForms, CountsOfOneAreSingular) {
    SimBench bench;
    const CliResult raw = bench.Run({"raw", "write", "a2"});
    EXPECT_EQ(raw.err, "vorn-cli: raw: 1 of 1 operation failed\n");
    const CliResult dump = bench.Run({"dump", "-y", "0x51", "0", "0"});
    EXPECT_NE(dump.err.find("1 of 1 register failed"), std::string::npos) << dump.err;
}

TEST(I2cToolsForms, TransferAsksFirstAndRefusesWithoutATerminal) {
    SimBench bench;
    const Words transfer = {"transfer", "w2@0x68", "0x08", "0x42"};
    const CliResult refused = bench.Run(transfer);
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_NE(refused.err.find("not a terminal"), std::string::npos) << refused.err;
    EXPECT_TRUE(bench.Commands().empty());

    const CliResult declined = bench.Run(transfer, "\n", true);
    EXPECT_EQ(declined.status, kExitUsage);
    EXPECT_NE(declined.err.find("msg 0: addr 0x68, write, len 2, buf 0x08 0x42"), std::string::npos)
        << declined.err;
    EXPECT_TRUE(bench.Commands().empty());

    const CliResult confirmed =
        bench.Run({"transfer", "-v", "w2@0x68", "0x08", "0x42"}, "y\n", true);
    EXPECT_EQ(confirmed.status, kExitOk) << confirmed.err;
    EXPECT_NE(confirmed.err.find("Continue? [y/N]"), std::string::npos);
    EXPECT_EQ(bench.Commands(), (Commands{"a0 00", "a1 d0", "a1 08", "a1 42", "a3 00"}));
}

TEST(I2cToolsForms, TraceShowsTheSearchAndEveryExchangeAsItEnds) {
    SimBench bench(WithFault(sim::CommandFault::NoReply, {protocol::kCmdStop}));
    const CliResult result = bench.Run({"-v", "get", "-y", "0x51", "0"});
    EXPECT_EQ(result.status, kExitBusFailure);
    // start, the address nobody acknowledges, the release's stop with no reply.
    EXPECT_EQ(WithoutTimes(result.err),
              "search: COM1 (" + bench.Path() +
                  "): adapter found: VORN 2-Wire Sim 1.0\n"
                  "a0 00 -> b0 T ms  start: ok\n"
                  "a1 a2 -> e1 T ms  write a2: not acknowledged (status 0xe1)\n"
                  "vorn-cli: get: address 0x51 (write, byte 0xa2): not acknowledged (status 0xe1)\n"
                  "a3 00 -> none T ms  stop: no reply\n"
                  "vorn-cli: get: stop (to release the bus): no reply\n");
}

}  // namespace
}  // namespace vorn::cli::test
