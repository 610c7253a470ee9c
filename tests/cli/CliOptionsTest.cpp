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
#include "tests/cli/UnknownCommand.h"

namespace vorn::cli {
namespace {

using Words = std::vector<std::string>;

// The long and the short option each take their value as the next word or attached to the same
// one. The first word differs in all four lines, so printing it names the form that failed.
TEST(CliOptions, PortInEveryForm) {
    for (const Words& words :
         {Words{"--port", "/dev/pts/3", "ports"}, Words{"--port=/dev/pts/3", "ports"},
          Words{"-p", "/dev/pts/3", "ports"}, Words{"-p/dev/pts/3", "ports"}}) {
        const Invocation invocation = ParseCommandLine(words);
        EXPECT_EQ(invocation.port, "/dev/pts/3") << words[0];
        // As gives a pointer that is null when the request is of another kind. This shows that
        // "ports" was still read as the command and not swallowed as part of the option.
        EXPECT_TRUE(invocation.request.As<PortsRequest>() != nullptr) << words[0];
    }
}

TEST(CliOptions, NoPortMeansSearch) {
    // No port is an unset optional and not an empty name; an empty name, as in "--port=", is
    // refused.
    EXPECT_FALSE(ParseCommandLine(Words{"scan"}).port.has_value());
}

TEST(CliOptions, CommandsCarryTheirOperands) {
    const Invocation scan = ParseCommandLine(Words{"scan", "--list"});
    EXPECT_EQ(scan.request, Request{ScanRequest{true}});
    EXPECT_EQ(ParseCommandLine(Words{"scan"}).request, Request{ScanRequest{false}});

    // The w1 message takes exactly one data byte, so 0x00 belongs to it and "r2" begins the second
    // message. That gives two messages from three words, the second without an address of its own.
    const Invocation transfer = ParseCommandLine(Words{"transfer", "-y", "w1@0x50", "0x00", "r2"});
    // The reference points into the request, so the Invocation has to stay in a named variable
    // while the messages are looked at.
    const auto& messages = transfer.request.As<TransferRequest>()->messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].read);

    const Invocation raw = ParseCommandLine(Words{"--port", "COM2", "raw", "start", "stop"});
    EXPECT_EQ(raw.port, "COM2");
    EXPECT_EQ(raw.request.As<RawRequest>()->ops.size(), 2u);
}

TEST(CliOptions, RegisterCommandsCarryTheirRequests) {
    // "-ya" is two flags in one word. The -a is needed here, because 0x03 is a reserved address
    // that is refused without it. With no register given the field stays unset, which is not the
    // same as register 0.
    const Invocation get = ParseCommandLine(Words{"get", "-ya", "0x03"});
    EXPECT_TRUE(get.assumeYes);
    EXPECT_EQ(get.request, Request(GetRequest{{0x03, false}, std::nullopt, GetMode::Byte}));
    // Numbers without a prefix are decimal, so 16 is register 0x10.
    EXPECT_EQ(ParseCommandLine(Words{"get", "0x50", "16", "w"}).request,
              Request(GetRequest{{0x50, false}, 0x10, GetMode::Word}));
    EXPECT_FALSE(ParseCommandLine(Words{"get", "0x50"}).assumeYes);

    // The option stands between operands: 3 is still the register and 0x1234 the value. The last
    // two fields are true for this line with -r and w, and false for the next one, which has
    // neither.
    const Invocation set = ParseCommandLine(Words{"set", "0x48", "3", "-r", "0x1234", "w"});
    EXPECT_EQ(set.request, Request(SetRequest{{0x48, false}, 3, 0x1234, true, true}));
    // Both numbers are the largest accepted: 0x7f for a 7-bit address with -a, 255 for a byte
    // value.
    EXPECT_EQ(ParseCommandLine(Words{"set", "-a", "0x7f", "0", "255"}).request,
              Request(SetRequest{{0x7F, false}, 0, 0xFF, false, false}));

    // Without FIRST and LAST the dump covers all 256 registers, 0x00 to 0xFF.
    EXPECT_EQ(ParseCommandLine(Words{"dump", "0x50"}).request,
              Request(DumpRequest{{0x50, false}, 0x00, 0xFF, false}));
    EXPECT_EQ(ParseCommandLine(Words{"dump", "-s", "--ten-bit", "0x3ff", "16", "0x20"}).request,
              Request(DumpRequest{{0x3FF, true}, 0x10, 0x20, true}));

    // A repeated -y is harmless, unlike a repeated --port, which is refused.
    const Invocation transfer =
        ParseCommandLine(Words{"transfer", "-y", "--ten-bit", "-y", "r1@0x3ff"});
    const auto& tenBit = transfer.request.As<TransferRequest>()->messages;
    ASSERT_EQ(tenBit.size(), 1u);
    EXPECT_EQ(tenBit[0].address, (DeviceAddress{0x3FF, true}));
}

// The Linux I2C tools' habits: -f, global options after the command, -V anywhere.
TEST(CliOptions, TakesTheLinuxToolsHabits) {
    // Comparing two parsed lines shows that -f is accepted but leaves no trace in the request.
    EXPECT_EQ(ParseCommandLine(Words{"get", "-f", "-y", "0x50", "0x10"}).request,
              ParseCommandLine(Words{"get", "-y", "0x50", "0x10"}).request);
    EXPECT_NO_THROW(ParseCommandLine(Words{"set", "-fy", "0x50", "0x10", "1"}));
    EXPECT_NO_THROW(ParseCommandLine(Words{"dump", "-f", "-y", "0x50"}));

    const Invocation after =
        ParseCommandLine(Words{"get", "-y", "0x50", "0x10", "--port", "COM2", "--trace", "--json"});
    EXPECT_EQ(after.port, "COM2");
    EXPECT_TRUE(after.trace);
    EXPECT_TRUE(after.json);
    // The global options are taken out before the operands are judged; otherwise "COM2" would
    // count as one more operand of get.
    EXPECT_EQ(after.request, Request(GetRequest{{0x50, false}, 0x10, GetMode::Byte}));
    EXPECT_EQ(ParseCommandLine(Words{"scan", "-p/dev/pts/7"}).port, "/dev/pts/7");
    // After "--" a word is the command's own.
    EXPECT_THROW(ParseCommandLine(Words{"raw", "--", "--trace"}), UsageError);

    EXPECT_TRUE(ParseCommandLine(Words{"get", "-y", "0x50", "-V"}).version);
    // "transfer" without a message is accepted here, as -V asks only for the version.
    EXPECT_TRUE(ParseCommandLine(Words{"transfer", "-V"}).version);
}

TEST(CliOptions, ModesAsTheLinuxToolsSpellThem) {
    GetRequest block{{0x50, false}, 0x10, GetMode::SmbusBlock};
    block.pec = true;
    EXPECT_EQ(ParseCommandLine(Words{"get", "0x50", "0x10", "sp"}).request, Request(block));
    // A short write has no register: its single byte, 0x10, goes into the value field and the
    // register field stays 0. Filling the register instead would make this request unequal to the
    // parsed one.
    SetRequest shortWrite{{0x50, false}, 0, 0x10};
    shortWrite.mode = SetMode::SendByte;
    EXPECT_EQ(ParseCommandLine(Words{"set", "0x50", "0x10", "c"}).request, Request(shortWrite));
    // With one number after the address and no mode, set means the same as mode c.
    EXPECT_EQ(ParseCommandLine(Words{"set", "0x50", "0x10"}).request, Request(shortWrite));
    // The default range meets the rule for even words, as FIRST 0x00 is even and LAST 0xFF is odd.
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
    // A port kept from the first parse would show here too, as two ports on one line are refused.
    EXPECT_EQ(ParseCommandLine(Words{"-p", "COM4", "ports"}).port, "COM4");
}

}  // namespace
}  // namespace vorn::cli
