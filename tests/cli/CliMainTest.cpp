// The program as a whole in-process: nothing sent for a bad line, no adapter, help and version.
#include "cli/CliMain.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/ExitCodes.h"
#include "tests/cli/SimBench.h"
#include "tests/cli/UnknownCommand.h"
#include "tests/support/CaseName.h"

namespace vorn::cli::test {
namespace {

using vorn::test::PrintTo;

// The parameter is the argument list alone, without the program's name; the empty list stands for
// a call with no command.
class MalformedLine : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(MalformedLine, IsRefusedBeforeThePortIsOpened) {
    // A simulated board is there to be reached, so the empty log below comes from the refusal of
    // the line and not from the want of an adapter.
    SimBench bench;
    const CliResult result = bench.Run(GetParam());
    EXPECT_EQ(result.status, kExitUsage);
    // A refused line leaves standard output empty; the reason and the pointer to the help go to
    // standard error alone.
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("vorn-cli: ")) << result.err;
    EXPECT_NE(result.err.find("vorn-cli --help"), std::string::npos) << result.err;
    EXPECT_TRUE(bench.Log().empty()) << "the port was opened";
}

// Many cases sit just past a limit: 0x100 is one more than a byte holds, 0x10000 one more than a
// word, 0x400 one more than ten bits. Others contradict themselves: w2 brings a single data byte,
// and the dump from 0x20 to 0x10 runs backwards. The lists carry no name, so gtest numbers the
// cases, and one inserted midway renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, MalformedLine,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--port"},
                    std::vector<std::string>{vorn::test::UnknownCommand()},
                    std::vector<std::string>{"scan", "--fast"},
                    // The good first message must not go out ahead of the bad second one.
                    std::vector<std::string>{"transfer", "-y", "w1@0x50", "0x00", "r256"},
                    std::vector<std::string>{"transfer", "-y", "w2@0x50", "0x00"},
                    std::vector<std::string>{"raw", "start", "write", "1ff"},
                    std::vector<std::string>{"raw", "start", "write"},
                    std::vector<std::string>{"get", "-y", "0x50", "0", "q"},
                    std::vector<std::string>{"get", "-y", "0x78"},
                    std::vector<std::string>{"get", "-y", "0x2a5", "0"},
                    std::vector<std::string>{"get", "-y", "--ten-bit", "0x400"},
                    std::vector<std::string>{"get", "-y", "-s", "0x50"},
                    std::vector<std::string>{"set", "-y", "0x50", "0", "0x100"},
                    std::vector<std::string>{"set", "-y", "0x50", "0", "0x10000", "w"},
                    std::vector<std::string>{"set", "-y", "0x50", "0x100", "1"},
                    std::vector<std::string>{"set", "-y", "0x50", "0", "1", "c"},
                    std::vector<std::string>{"dump", "-y", "0x50", "0x20", "0x10"},
                    std::vector<std::string>{"dump", "-y", "0x50", "0x20"},
                    std::vector<std::string>{"transfer", "-y", "r1@0x2a5"}));

// Names and words from the environment and the command line reach the terminal escaped, so that
// none of them can move the cursor, clear the screen or forge a line of output.
struct OutsideText {
    // An empty com1 leaves COM1 as the port environment set it up, for the case that brings its
    // text through --port instead.
    const char* name;
    std::vector<std::string> args;
    std::string com1;     // VORN_COM1
    std::string escaped;  // what must be printed in place of the raw text
};

// A control byte is expected as a backslash, an x and two hex digits: in "a\r0" the carriage
// return becomes \x0d and the operand's own 0 follows, giving \x0d0. When adding a case, mind that
// a C++ hex escape swallows every hex digit behind it; the raw texts here go on with a bracket or
// end there.
const OutsideText kOutsideTexts[] = {
    {"CommandWord", {"scan\x1b[2J"}, "/nonexistent/vorn-test-COM1", "'scan\\x1b[2J'"},
    {"OperandWord", {"raw", "start", "write", "a\r0"}, "/nonexistent/vorn-test-COM1", "'a\\x0d0'"},
    {"VariableInTheMapping", {"ports"}, "/nonexistent/\x1b]0;title\x07", "\\x1b]0;title\\x07"},
    {"VariableInTheNoAdapterMessage",
     {"scan"},
     "/nonexistent/line\nCOM9: forged",
     "line\\x0aCOM9: forged"},
    {"PortOption", {"--port", "/nonexistent/\x1b[31mred", "raw", "start"}, "", "\\x1b[31mred"},
};

class OutsideTextIsEscaped : public testing::TestWithParam<OutsideText> {};

TEST_P(OutsideTextIsEscaped, NoControlCharacterReachesTheOutput) {
    const OutsideText& c = GetParam();
    vorn::test::PortEnvironment ports;
    if (!c.com1.empty()) {
        ports.Set(1, c.com1);
    }
    const CliResult result = RunCliWith(c.args);
    // Both streams are searched as one, since the escaped text may come in a command's output or
    // in an error message.
    const std::string all = result.out + result.err;
    // This is the check that catches a forged line: the loop below lets newlines pass, so a raw
    // one out of VORN_COM1 would show only by the missing \x0a.
    EXPECT_NE(all.find(c.escaped), std::string::npos) << all;
    for (char ch : all) {
        // Where char is signed, a byte from 0x80 up is negative and would count as a control
        // character without the cast.
        EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20)
            << "control character " << static_cast<int>(ch) << " in: " << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, OutsideTextIsEscaped, testing::ValuesIn(kOutsideTexts),
                         vorn::test::CaseName());

TEST(CliMain, NoAdapterNamesEachPortTriedAndWhy) {
    vorn::test::PortEnvironment ports;
    const CliResult search = RunCliWith({"scan"});
    EXPECT_EQ(search.status, kExitNoAdapter);
    EXPECT_EQ(search.out, "");
    // With a start position of 0, rfind can match only at the very beginning, so nothing may be
    // printed ahead of this message.
    EXPECT_EQ(search.err.rfind("vorn-cli: no adapter found\n  COM1 (", 0), 0u) << search.err;
    EXPECT_NE(search.err.find("\n  COM4 ("), std::string::npos) << search.err;

    // The whole message is compared here: a port given by name is the only one listed, with no COM
    // line from a search.
    const CliResult given = RunCliWith({"--port", "/nonexistent/vorn-test-port", "raw", "start"});
    EXPECT_EQ(given.status, kExitNoAdapter);
    EXPECT_EQ(given.err,
              "vorn-cli: no adapter found\n"
              "  /nonexistent/vorn-test-port: could not open: missing (no such device)\n");
}

TEST(CliMain, PortOptionTriesOnlyThatPort) {
    SimBench bench({}, 2);
    // Searching would find the board on COM2; COM1 given alone must not.
    EXPECT_EQ(bench.Run({"--port", "COM1", "scan"}).status, kExitNoAdapter);
    EXPECT_EQ(bench.Run({"--port", "COM2", "raw", "reset"}).status, kExitOk);
    // The bytes are the reset command and its zero argument. As the sole entry, it also shows that
    // the scan on COM1 sent nothing to the board on COM2.
    EXPECT_EQ(bench.Commands(), std::vector<std::string>{"a4 00"});
}

TEST(CliMain, HelpAndVersion) {
    const CliResult version = RunCliWith({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    // The version is spelled out in full, so this line has to change together with the program's
    // version.
    EXPECT_EQ(version.out, "vorn-cli 1.0.0.1\n");

    const CliResult help = RunCliWith({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    // Each part is looked for on its own, so the order of the parts and the text between them are
    // free. The first part spans two lines and thereby fixes the break and the indent of the
    // synopsis.
    for (const char* part :
         {"Usage: vorn-cli [--port NAME] [--wait SECONDS] [--window N] [--trace] [--json]\n"
          "                COMMAND [ARGUMENTS...]",
          "ports", "scan [-y] [-a] [-q|-r] [--list] [FIRST LAST]", "raw OP...",
          "get [-y] [-a] [-f] [--ten-bit] ADDR [REG [MODE [LENGTH]]]",
          "set [-y] [-a] [-r] [-m MASK] [-f] [--ten-bit] ADDR [REG] VALUE... [MODE]",
          "dump [-y] [-a] [-s] [-r FIRST-LAST] [-f] [--ten-bit] ADDR [FIRST LAST] [MODE]",
          "transfer [-y] [-a] [-v] [-f] [-b] [--ten-bit] MSG...", "--trace", "--json",
          "Continue? [y/N]", "VORN_COMn", "dialout", "vorn-sim", "Exit status:", "128+N"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    }
}

// COMMAND --help: that command's synopsis and help, none of another command's, nothing sent.
TEST(CliMain, CommandHelpShowsThatCommandAlone) {
    // Each phrase must stand in its own command's help and in no other's, because the loops below
    // use it both ways; a phrase that two commands share would fail.
    const std::vector<std::pair<std::string, std::string>> commands = {
        {"ports", "what the search found"},
        {"scan", "The Following Addresses Were Found"},
        {"transfer", "{r|w}LENGTH[@ADDRESS] [DATA...]"},
        {"raw", "start, stop, reset, write HH, read-ack, read-nack"},
        {"get", "w  a word, low byte first"},
        {"set", "\"Value 0x42 written, readback matched\""},
        {"dump", "-s reads"},
    };
    for (const auto& [command, helpPart] : commands) {
        for (const char* helpWord : {"--help", "-h"}) {
            // The port named here does not exist, so a status of kExitOk shows that help is
            // answered without an adapter; a command that went looking for one would end with
            // kExitNoAdapter.
            const CliResult help = RunCliWith({"--port", "/nonexistent", command, helpWord});
            EXPECT_EQ(help.status, kExitOk) << command;
            EXPECT_TRUE(help.out.starts_with(
                "Usage: vorn-cli [--port NAME] [--wait SECONDS] [--window N] [--trace] [--json]\n"
                "                " +
                command))
                << help.out;
            EXPECT_NE(help.out.find(helpPart), std::string::npos) << command;
            // This heading belongs to the general help, as HelpAndVersion checks, so finding it
            // here would mean that the full text was printed.
            EXPECT_EQ(help.out.find("Exit status:"), std::string::npos) << command;
            for (const auto& [other, otherPart] : commands) {
                // The command's own phrase is left out, as it was required just above; the other
                // six must be absent.
                if (other != command) {
                    EXPECT_EQ(help.out.find(otherPart), std::string::npos) << command << ": " << other;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vorn::cli::test
