// Command lines vorn-cli refuses before a port is touched, each with the reason it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "tests/cli/Refusal.h"
#include "tests/cli/UnknownCommand.h"
#include "tests/support/CaseName.h"

namespace vorn::cli {
namespace {

using vorn::test::PrintTo;
using Words = std::vector<std::string>;

// Each row runs the test body below once. The words go to ParseCommandLine without a program name,
// so an empty list stands for a bare call, and messagePart is the piece of the refusal the row
// insists on. Rows fill the members by position, so a new member belongs at the end, or every row
// has to change with it.
struct BadCase {
    // Kept different from row to row and made of letters and digits only, which is the form gtest
    // demands of the name of a parameterised test.
    const char* name;
    // One element is one word as the shell would hand it over. "--port=" is therefore a single
    // word with an empty value, while "--port" as the last word has no value at all; the two have
    // rows of their own.
    Words words;
    // An owning string, because the UnknownCommand row joins its text at run time; a plain pointer
    // would be left pointing into a destroyed temporary. A part of the message is enough, so a row
    // can pin just the words that matter, such as "over 255".
    std::string messagePart;
};

// Holds no state, so the rows cannot influence each other: gtest makes a new fixture object for
// each one.
class CliOptionsBad : public testing::TestWithParam<BadCase> {};

// The parser reports a refusal by throwing. The lambda drops the Invocation, so a line that parses
// after all shows up as a call that simply returns, and the row fails.
TEST_P(CliOptionsBad, IsRefusedWithAReason) {
    EXPECT_TRUE(test::IsRefused([](const Words& words) { ParseCommandLine(words); },
                                GetParam().words, GetParam().messagePart));
}

// Several rows sit one past a limit: 256 for a byte (largest 0xff), 0x10000 for a word, 0x400 for
// ten bits, 33 for a block of at most 32. Moving a limit means moving its row. The bus number rows
// expect the line repeated without the number; in SetBusNumberAfterAMask the 15 belongs to -m, so
// the 1 after it is the word dropped. BusNumberAndAnotherFault expects an "if", since "zz" would
// still be wrong once the 1 is gone.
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
