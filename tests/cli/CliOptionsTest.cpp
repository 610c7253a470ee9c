// Global options and command words: everything is judged before a port is touched.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Ports.h"
#include "cli/commands/Raw.h"
#include "cli/commands/Scan.h"
#include "cli/commands/Transfer.h"
#include "tests/cli/Refusal.h"
#include "tests/cli/UnknownCommand.h"
#include "tests/support/CaseName.h"

namespace vorn::cli {
namespace {

using vorn::test::PrintTo;
using Words = std::vector<std::string>;

TEST(CliOptions, PortInEveryForm) {
    for (const Words& words :
         {Words{"--port", "/dev/pts/3", "ports"}, Words{"--port=/dev/pts/3", "ports"},
          Words{"-p", "/dev/pts/3", "ports"}, Words{"-p/dev/pts/3", "ports"}}) {
        const Invocation invocation = ParseCommandLine(words);
        EXPECT_EQ(invocation.port, "/dev/pts/3") << words[0];
        EXPECT_TRUE(invocation.request.As<PortsRequest>() != nullptr) << words[0];
    }
}

TEST(CliOptions, NoPortMeansSearch) {
    EXPECT_FALSE(ParseCommandLine(Words{"scan"}).port.has_value());
}

TEST(CliOptions, CommandsCarryTheirOperands) {
    const Invocation scan = ParseCommandLine(Words{"scan", "--list"});
    EXPECT_EQ(scan.request, Request{ScanRequest{true}});
    EXPECT_EQ(ParseCommandLine(Words{"scan"}).request, Request{ScanRequest{false}});

    const Invocation transfer = ParseCommandLine(Words{"transfer", "-y", "w1@0x50", "0x00", "r2"});
    const auto& messages = transfer.request.As<TransferRequest>()->messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].read);

    const Invocation raw = ParseCommandLine(Words{"--port", "COM2", "raw", "start", "stop"});
    EXPECT_EQ(raw.port, "COM2");
    EXPECT_EQ(raw.request.As<RawRequest>()->ops.size(), 2u);
}

TEST(CliOptions, RegisterCommandsCarryTheirRequests) {
    const Invocation get = ParseCommandLine(Words{"get", "-ya", "0x03"});
    EXPECT_TRUE(get.assumeYes);
    EXPECT_EQ(get.request, Request(GetRequest{{0x03, false}, std::nullopt, GetMode::Byte}));
    EXPECT_EQ(ParseCommandLine(Words{"get", "0x50", "16", "w"}).request,
              Request(GetRequest{{0x50, false}, 0x10, GetMode::Word}));
    EXPECT_FALSE(ParseCommandLine(Words{"get", "0x50"}).assumeYes);

    const Invocation set = ParseCommandLine(Words{"set", "0x48", "3", "-r", "0x1234", "w"});
    EXPECT_EQ(set.request, Request(SetRequest{{0x48, false}, 3, 0x1234, true, true}));
    EXPECT_EQ(ParseCommandLine(Words{"set", "-a", "0x7f", "0", "255"}).request,
              Request(SetRequest{{0x7F, false}, 0, 0xFF, false, false}));

    EXPECT_EQ(ParseCommandLine(Words{"dump", "0x50"}).request,
              Request(DumpRequest{{0x50, false}, 0x00, 0xFF, false}));
    EXPECT_EQ(ParseCommandLine(Words{"dump", "-s", "--ten-bit", "0x3ff", "16", "0x20"}).request,
              Request(DumpRequest{{0x3FF, true}, 0x10, 0x20, true}));

    const Invocation transfer =
        ParseCommandLine(Words{"transfer", "-y", "--ten-bit", "-y", "r1@0x3ff"});
    const auto& tenBit = transfer.request.As<TransferRequest>()->messages;
    ASSERT_EQ(tenBit.size(), 1u);
    EXPECT_EQ(tenBit[0].address, (DeviceAddress{0x3FF, true}));
}

// The Linux I2C tools' habits: -f, global options after the command, -V anywhere.
TEST(CliOptions, TakesTheLinuxToolsHabits) {
    EXPECT_EQ(ParseCommandLine(Words{"get", "-f", "-y", "0x50", "0x10"}).request,
              ParseCommandLine(Words{"get", "-y", "0x50", "0x10"}).request);
    EXPECT_NO_THROW(ParseCommandLine(Words{"set", "-fy", "0x50", "0x10", "1"}));
    EXPECT_NO_THROW(ParseCommandLine(Words{"dump", "-f", "-y", "0x50"}));

    const Invocation after =
        ParseCommandLine(Words{"get", "-y", "0x50", "0x10", "--port", "COM2", "--trace", "--json"});
    EXPECT_EQ(after.port, "COM2");
    EXPECT_TRUE(after.trace);
    EXPECT_TRUE(after.json);
    EXPECT_EQ(after.request, Request(GetRequest{{0x50, false}, 0x10, GetMode::Byte}));
    EXPECT_EQ(ParseCommandLine(Words{"scan", "-p/dev/pts/7"}).port, "/dev/pts/7");
    // After "--" a word is the command's own.
    EXPECT_THROW(ParseCommandLine(Words{"raw", "--", "--trace"}), UsageError);

    EXPECT_TRUE(ParseCommandLine(Words{"get", "-y", "0x50", "-V"}).version);
    EXPECT_TRUE(ParseCommandLine(Words{"transfer", "-V"}).version);
}

TEST(CliOptions, ModesAsTheLinuxToolsSpellThem) {
    GetRequest block{{0x50, false}, 0x10, GetMode::SmbusBlock};
    block.pec = true;
    EXPECT_EQ(ParseCommandLine(Words{"get", "0x50", "0x10", "sp"}).request, Request(block));
    SetRequest shortWrite{{0x50, false}, 0, 0x10};
    shortWrite.mode = SetMode::SendByte;
    EXPECT_EQ(ParseCommandLine(Words{"set", "0x50", "0x10", "c"}).request, Request(shortWrite));
    EXPECT_EQ(ParseCommandLine(Words{"set", "0x50", "0x10"}).request, Request(shortWrite));
    DumpRequest words{{0x50, false}, 0x00, 0xFF, false, DumpMode::EvenWord};
    EXPECT_EQ(ParseCommandLine(Words{"dump", "0x50", "W"}).request, Request(words));
}

TEST(CliOptions, HelpAndVersionNeedNoCommand) {
    EXPECT_TRUE(ParseCommandLine(Words{"--help"}).help);
    EXPECT_TRUE(ParseCommandLine(Words{"-h"}).help);
    EXPECT_TRUE(ParseCommandLine(Words{"--version"}).version);
    const Invocation commandHelp = ParseCommandLine(Words{"transfer", "--help"});
    EXPECT_TRUE(commandHelp.help);
    ASSERT_NE(commandHelp.helpCommand, nullptr);
    EXPECT_EQ(commandHelp.helpCommand->name, "transfer");
    // An unknown command's help is the whole text, as before any command is known.
    EXPECT_EQ(ParseCommandLine(Words{vorn::test::UnknownCommand(), "--help"}).helpCommand, nullptr);
    // Help wins over a broken rest of the line, as it asks for no bus operation.
    EXPECT_TRUE(ParseCommandLine(Words{"--help", vorn::test::UnknownCommand()}).help);
}

TEST(CliOptions, ReparsesFromScratchEachTime) {
    // getopt keeps state between calls; a second parse must not continue the first.
    ParseCommandLine(Words{"--port", "COM3", "scan"});
    EXPECT_EQ(ParseCommandLine(Words{"-p", "COM4", "ports"}).port, "COM4");
}

struct BadCase {
    const char* name;
    Words words;
    std::string messagePart;
};

class CliOptionsBad : public testing::TestWithParam<BadCase> {};

TEST_P(CliOptionsBad, IsRefusedWithAReason) {
    EXPECT_TRUE(test::IsRefused([](const Words& words) { ParseCommandLine(words); },
                                GetParam().words, GetParam().messagePart));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CliOptionsBad,
    testing::Values(
        BadCase{"Empty", {}, "no command"}, BadCase{"OnlyPort", {"--port", "COM1"}, "no command"},
        BadCase{"PortWithoutName", {"--port"}, "--port needs a port name"},
        BadCase{"ShortPortWithoutName", {"-p"}, "-p needs a port name"},
        BadCase{"PortWithoutNameAfterTheCommand", {"scan", "-p"}, "-p needs a port name"},
        BadCase{"PortEmptyName", {"--port=", "scan"}, "needs a port name"},
        BadCase{"UnknownLongOption", {"--speed", "9600", "scan"}, "'--speed'"},
        BadCase{"UnknownShortOption", {"-x", "scan"}, "'-x'"},
        BadCase{"UnknownCommand",
                {vorn::test::UnknownCommand()},
                "unknown command '" + vorn::test::UnknownCommand() + "'"},
        BadCase{"ScanUnknownWord", {"scan", "--all"}, "'--all'"},
        BadCase{"ScanListTwice", {"scan", "--list", "--list"}, "'--list'"},
        BadCase{"PortsWithOperand", {"ports", "COM1"}, "unexpected 'COM1'"},
        BadCase{"TransferBadMessage", {"transfer", "-y", "r300@0x50"}, "over 255"},
        BadCase{"RawBadByte", {"raw", "write", "zz"}, "bad byte"},
        BadCase{"GetReservedAddress", {"get", "0x78"}, "-a allows 0x00 to 0x7f"},
        BadCase{"GetOver7BitWithA",
                {"get", "-a", "0x80"},
                "bad address '0x80' (0x00 to 0x7f; --ten-bit takes 0x000 to 0x3ff)"},
        BadCase{"GetBadMode",
                {"get", "0x50", "0", "x"},
                "bad mode 'x' (b byte, w word, c write byte then read byte, s SMBus block, i "
                "I2C block; p after b, w, c or s adds PEC)"},
        BadCase{"GetTooManyOperands", {"get", "0x50", "0", "i", "1", "2"}, "too many"},
        BadCase{"GetLengthWithoutBlock", {"get", "0x50", "0", "b", "1"}, "goes with mode i only"},
        BadCase{"SetMissingValue", {"set", "0x50"}, "missing operands"},
        BadCase{"SetByteTooLarge", {"set", "0x50", "0", "256"}, "too large for mode b"},
        BadCase{"SetWordTooLarge", {"set", "0x50", "0", "0x10000", "w"}, "too large for mode w"},
        BadCase{"SetUnknownFlag", {"set", "-x", "0x50", "0", "1"}, "unknown option '-x'"},
        BadCase{"DumpFirstAfterLast",
                {"dump", "0x50", "0x20", "0x10"},
                "FIRST 0x20 is after LAST 0x10"},
        BadCase{"TransferTenBitRange",
                {"transfer", "-y", "--ten-bit", "r1@0x400"},
                "bad 10-bit address '0x400' (0x000 to 0x3ff)"},
        // The i2c-tools forms' refusals, each saying why.
        BadCase{"LeadingZero",
                {"get", "010"},
                "leading zeros are refused: other tools read 010 as octal"},
        BadCase{
            "LeadingZeroRegister", {"set", "0x50", "010", "1"}, "other tools read 010 as octal"},
        BadCase{"NegativeValue", {"set", "0x50", "0", "-1"}, "bad value '-1'"},
        BadCase{"NegativeDataByte", {"transfer", "w1@0x50", "-3"}, "bad data byte '-3'"},
        BadCase{"OneDataByte", {"transfer", "w1@0x50"}, "needs 1 data byte, got 0"},
        BadCase{"PortTwice", {"--port", "COM1", "-p", "COM2", "scan"}, "--port given twice"},
        BadCase{"TransferReservedAddress", {"transfer", "r1@0x03"}, "-a allows 0x00 to 0x7f"},
        BadCase{"ScanBothProbes", {"scan", "-q", "-r"}, "exclude each other"},
        BadCase{"ScanFirstAlone", {"scan", "0x10"}, "FIRST and LAST go together"},
        BadCase{"ScanReservedWithoutA", {"scan", "0x03", "0x10"}, "-a allows 0x00 to 0x7f"},
        BadCase{"BlockTooLong", {"get", "0x50", "0", "i", "33"}, "bad LENGTH '33' (1 to 32)"},
        BadCase{"SeveralValuesWithoutI", {"set", "0x50", "0", "1", "2"}, "need mode i"},
        BadCase{"MaskOnBlock",
                {"set", "-m", "0x0f", "0x50", "0", "1", "i"},
                "-m goes with modes b and w"},
        BadCase{"MaskWithoutValue", {"set", "0x50", "0", "1", "-m"}, "'-m' needs a value"},
        BadCase{"DumpRangeTwice", {"dump", "-r", "0-3", "0x50", "0", "3"}, "given twice"},
        BadCase{"DumpBadRange", {"dump", "-r", "3", "0x50"}, "FIRST-LAST"},
        BadCase{"DumpSequentialWords", {"dump", "-s", "0x50", "w"}, "-s reads bytes"},
        // A bus number, as i2c-tools take one first: named, with the line without it.
        BadCase{
            "ScanBusNumber",
            {"scan", "-y", "1"},
            "scan: '1' looks like an I2C bus number: vorn-cli takes none (the board is the bus; "
            "--port picks the board): vorn-cli scan -y"},
        BadCase{"GetBusNumber", {"get", "-y", "1", "0x50", "0x10"}, ": vorn-cli get -y 0x50 0x10"},
        BadCase{"TransferBusNumber",
                {"transfer", "-y", "1", "w1@0x50", "0"},
                ": vorn-cli transfer -y w1@0x50 0"},
        BadCase{"SetBusNumberAfterAMask",
                {"set", "-y", "-m", "15", "1", "0x50", "0x10", "0x42"},
                ": vorn-cli set -y -m 15 0x50 0x10 0x42"},
        BadCase{"DumpBusName", {"dump", "-y", "i2c-1", "0x50"}, "'i2c-1' looks like an I2C bus"},
        BadCase{"BusNumberAndAnotherFault",
                {"get", "-y", "1", "0x50", "zz"},
                "if '1' is an I2C bus number: vorn-cli takes none"},
        BadCase{"ScanListsBuses", {"scan", "-l"}, "'vorn-cli ports' shows which port"},
        BadCase{"PecOnI2cBlock", {"get", "0x50", "0", "ip"}, "PEC does not go with mode i"},
        BadCase{"PecOnEvenWords", {"dump", "0x50", "Wp"}, "PEC does not go with mode W"},
        BadCase{"PecOnTenBit",
                {"set", "--ten-bit", "0x2a5", "0", "1", "bp"},
                "PEC goes with 7-bit addresses only"},
        BadCase{"EvenWordsFromAnOddRegister",
                {"dump", "0x50", "1", "4", "W"},
                "FIRST must be even and LAST odd"},
        BadCase{"ShortWriteWithAValue", {"set", "0x50", "0x10", "1", "c"}, "takes no VALUE"},
        BadCase{"WordWithoutAValue", {"set", "0x50", "0x10", "w"}, "mode w needs a VALUE"},
        BadCase{"SetBadMode",
                {"set", "0x50", "0", "1", "x"},
                "(c REG alone, b byte, w word, s SMBus block, i I2C block; p after c, b, w or s"},
        BadCase{"DumpBadMode",
                {"dump", "0x50", "s"},
                "(b byte, w word, W word on even registers, i I2C block, c consecutive byte"}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::cli
