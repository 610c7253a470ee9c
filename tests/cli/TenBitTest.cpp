// --ten-bit against a 10-bit EEPROM in the simulator: 11110xx0 and the low byte, then 11110xx1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ExitCodes.h"
#include "sim/Eeprom.h"
#include "tests/cli/SimBench.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;
using Commands = std::vector<std::string>;
using Words = std::vector<std::string>;

// An EEPROM at 0x2a5 (first address byte f4, low byte a5) beside the usual devices.
sim::SimConfig WithTenBitEeprom() {
    sim::SimConfig config;
    config.tenBitDevices = {{"eeprom", 0x2A5}};
    config.kindSettings.Of<sim::EepromSettings>().writeCycle = std::chrono::microseconds(0);
    return config;
}

struct WireCase {
    Words args;
    std::string out;
    Commands commands;
};

TEST(TenBit, EveryCommandAddressesTheDeviceByTheTenBitRules) {
    SimBench bench(WithTenBitEeprom());
    const WireCase cases[] = {
        {{"transfer", "-y", "--ten-bit", "w3@0x2a5", "0x10", "0x42", "0x43"},
         "",
         {"a0 00", "a1 f4", "a1 a5", "a1 10", "a1 42", "a1 43", "a3 00"}},
        // After the write the device is addressed: the repeated start needs 11110xx1 alone.
        {{"transfer", "-y", "--ten-bit", "w1@0x2a5", "0x10", "r2"},
         "0x42 0x43\n",
         {"a0 00", "a1 f4", "a1 a5", "a1 10", "a0 00", "a1 f5", "a2 01", "a2 00", "a3 00"}},
        // A read on its own sends the whole address first.
        {{"transfer", "-y", "--ten-bit", "r1@677"},
         "0xff\n",
         {"a0 00", "a1 f4", "a1 a5", "a0 00", "a1 f5", "a2 00", "a3 00"}},
        {{"set", "-y", "--ten-bit", "0x2a5", "0x20", "0x99"},
         "",
         {"a0 00", "a1 f4", "a1 a5", "a1 20", "a1 99", "a3 00"}},
        {{"get", "-y", "--ten-bit", "0x2a5", "0x20"},
         "0x99\n",
         {"a0 00", "a1 f4", "a1 a5", "a1 20", "a0 00", "a1 f5", "a2 00", "a3 00"}},
        {{"get", "-y", "--ten-bit", "0x2a5", "0x10", "c"},
         "0x42\n",
         {"a0 00", "a1 f4", "a1 a5", "a1 10", "a3 00", "a0 00", "a1 f4", "a1 a5", "a0 00", "a1 f5",
          "a2 00", "a3 00"}},
        {{"get", "-y", "--ten-bit", "0x2a5"},
         "0x43\n",
         {"a0 00", "a1 f4", "a1 a5", "a0 00", "a1 f5", "a2 00", "a3 00"}},
        {{"dump", "-y", "-s", "--ten-bit", "0x2a5", "0x10", "0x11"},
         "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n"
         "10: 42 43                                              BC              \n",
         {"a0 00", "a1 f4", "a1 a5", "a1 10", "a0 00", "a1 f5", "a2 01", "a2 00", "a3 00"}},
    };
    for (const WireCase& c : cases) {
        const CliResult result = bench.Run(c.args);
        EXPECT_EQ(result.status, kExitOk) << c.args[0] << " " << c.args[2] << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.args[0];
        EXPECT_EQ(bench.Commands(), c.commands) << c.args[0] << " " << c.args[2];
    }
}

struct RefusedCase {
    const char* name;
    const char* address;
    const char* err;
    Commands commands;
};

const RefusedCase kRefusedCases[] = {
    // No 10-bit device has the high bits 01.
    {"FirstByteRefused",
     "0x1a5",
     "vorn-cli: get: 10-bit address 0x1a5 (write, first byte 0xf2): not acknowledged "
     "(status 0xe1)\n",
     {"a0 00", "a1 f2", "a3 00"}},
    // The high bits match the EEPROM's; the low byte completes no address.
    {"LowByteRefused",
     "0x2a6",
     "vorn-cli: get: 10-bit address 0x2a6 (low byte 0xa6): not acknowledged (status 0xe1)\n",
     {"a0 00", "a1 f4", "a1 a6", "a3 00"}},
};

class TenBitRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(TenBitRefused, AddressNothingAcknowledgesIsNamedWithTheByteThatFailed) {
    const RefusedCase& c = GetParam();
    SimBench bench(WithTenBitEeprom());
    const CliResult result = bench.Run({"get", "-y", "--ten-bit", c.address, "0"});
    EXPECT_EQ(result.status, kExitBusFailure) << c.address;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(bench.Commands(), c.commands) << c.address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, TenBitRefused, testing::ValuesIn(kRefusedCases),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli::test
