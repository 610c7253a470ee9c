// The vorn-sim command line: accepted combinations and the errors for bad ones (each option's
// values: SimOptionValuesTest.cpp).
#include "sim/SimArguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/DeviceKinds.h"
#include "sim/Eeprom.h"
#include "sim/SimOptions.h"
#include "sim/TemperatureSensor.h"
#include "tests/sim/SimArgumentsParse.h"
#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

using test::ExpectedPlacement;
using test::Parse;
using test::Temperature;
using test::WriteCycle;
using vorn::test::PrintTo;

using D = DevicePlacement;

struct GoodCase {
    const char* name;
    std::vector<std::string> args;
    // Called only after the parse has succeeded. The generic lambdas in the table receive a const
    // SimArguments, so they can check the action as well as the configuration.
    std::function<bool(const SimArguments&)> holds;
};

const GoodCase kGoodCases[] = {
    {"NoArgumentsRunsWithTheDefaultDevices",
     {},
     [](auto& a) { return a.action == SimAction::Run && a.config.devices == DefaultDevices(); }},
    {"Help", {"--help"}, [](auto& a) { return a.action == SimAction::Help; }},
    {"Version", {"--version"}, [](auto& a) { return a.action == SimAction::Version; }},
    {"ShortHelp", {"-h"}, [](auto& a) { return a.action == SimAction::Help; }},
    {"ShortVersion", {"-V"}, [](auto& a) { return a.action == SimAction::Version; }},
    {"NoDevices", {"--no-devices"}, [](auto& a) { return a.config.devices.empty(); }},
    {"DevicesInEveryFormOfOptionAndAddress",
     {"--device", "eeprom@a0", "--device=rtc@0xD0", "--device", "sensor@0X9e"},
     [](auto& a) {
         return a.config.devices ==
                std::vector<D>{{"eeprom", 0xA0}, {"rtc", 0xD0}, {"sensor", 0x9E}};
     }},
    {"DeviceAddressInCapitals",
     {"--device", "eeprom@A2"},
     [](auto& a) {
         return a.config.devices == std::vector<D>{{"eeprom", 0xA2}};
     }},
    {"StubChips",
     {"--device", "stub@a0", "--device", "stub@a2"},
     [](auto& a) {
         return a.config.devices == std::vector<D>{{"stub", 0xA0}, {"stub", 0xA2}};
     }},
    {"TenBitDevicesBesideTheDefaults",
     {"--device-10bit", "eeprom@2a5", "--device-10bit=sensor@0x001"},
     [](auto& a) {
         return a.config.devices == DefaultDevices() &&
                a.config.tenBitDevices ==
                    std::vector<TenBitPlacement>{{"eeprom", 0x2A5}, {"sensor", 0x001}};
     }},
    {"Ident",
     {"--ident", "ACME"},
     [](auto& a) {
         return a.config.ident == std::vector<std::uint8_t>{'A', 'C', 'M', 'E'};
     }},
    {"LateFaultWithItsDelay",
     {"--fault", "late", "--late-ms", "300"},
     [](auto& a) {
         return a.config.commandFault == CommandFault::Late &&
                a.config.lateReply == std::chrono::milliseconds(300);
     }},
    {"FaultOnCodesGivenTwice",
     {"--fault", "wrong-status", "--fault-on", "a3", "--fault-on=0xa1,a2"},
     [](auto& a) {
         return a.config.commandFault == CommandFault::WrongStatus &&
                a.config.faultCodes == std::set<std::uint8_t>{0xA1, 0xA2, 0xA3};
     }},
    {"FixedReplyOnOneCode",
     {"--fault", "reply=b2,5a", "--fault-on", "a2"},
     [](auto& a) {
         return a.config.commandFault == CommandFault::FixedReply &&
                a.config.fixedReply == Reply{{0xB2, 0x5A}, 2} &&
                a.config.faultCodes == std::set<std::uint8_t>{0xA2};
     }},
    {"FaultAtCountsGivenTwice",
     {"--fault", "no-reply", "--fault-at", "2,5", "--fault-at=9"},
     [](auto& a) {
         return a.config.faultAt == std::set<unsigned>{2, 5, 9};
     }},
    {"CommandFaultAndIdentFault",
     {"--fault", "echo", "--fault", "no-ident"},
     [](auto& a) {
         return a.config.commandFault == CommandFault::Echo &&
                a.config.identFault == IdentFault::Silent;
     }},
    {"StuckBusBesideACommandFault",
     {"--fault", "stuck-bus", "--fault", "echo"},
     [](auto& a) { return a.config.stuckBus && a.config.commandFault == CommandFault::Echo; }},
    {"NoArgumentsLeavesTheBusFree", {}, [](auto& a) { return !a.config.stuckBus; }},
    {"LongIdent",
     {"--fault", "long-ident", "--ident", "X"},
     [](auto& a) { return IdentBytes(a.config).size() == kTooLongIdentLength; }},
    {"ZeroIdent",
     {"--fault", "zero-ident"},
     [](auto& a) { return IdentBytes(a.config) == std::vector<std::uint8_t>{0}; }},
    {"DisconnectAtOnce",
     {"--disconnect-after", "0"},
     [](auto& a) { return a.config.disconnectAfter == 0u; }},
    {"FloodOfTheLargestSize",
     {"--flood", "1022"},
     [](auto& a) { return a.config.floodBytes == 1022u; }},
    {"NoArgumentsFloodsNothing", {}, [](auto& a) { return a.config.floodBytes == 0u; }},
    {"PaceWriteCycleAndTemperature",
     {"--pace", "--write-cycle-ms", "0.5", "--temperature", "-20.5"},
     [](auto& a) {
         return a.config.pace && WriteCycle(a.config) == std::chrono::microseconds(500) &&
                Temperature(a.config) == -20.5;
     }},
    {"LogAndLink",
     {"--log", "/tmp/x.log", "--link", "/tmp/vorn0"},
     [](auto& a) { return a.config.logPath == "/tmp/x.log" && a.config.linkPath == "/tmp/vorn0"; }},
};

// Joins the arguments for failure messages, with a space after each, so that a failing row shows
// the line that was parsed.
std::string Line(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& arg : args) {
        line += arg + " ";
    }
    return line;
}

class GoodCommandLine : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLine, IsAccepted) {
    const GoodCase& c = GetParam();
    const auto parsed = Parse(c.args);
    // Yields null when the variant holds an error, which lets the next check report the failure
    // instead of throwing.
    const auto* args = std::get_if<SimArguments>(&parsed);
    // The message is built only if the check fails, and then the variant does hold a ParseError;
    // otherwise std::get would throw. The assertion also leaves the test before `args` is
    // dereferenced.
    ASSERT_NE(args, nullptr) << Line(c.args) << ": " << std::get<ParseError>(parsed).message;
    EXPECT_TRUE(c.holds(*args)) << Line(c.args);
}

INSTANTIATE_TEST_SUITE_P(SimArgumentsTest, GoodCommandLine, testing::ValuesIn(kGoodCases),
                         vorn::test::CaseName());

// A row gives no expected text, only a line that must be refused; exact wording belongs in the
// ValueCase rows.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
};

const BadCase kBadCases[] = {
    {"UnknownOption", {"--bogus"}},
    {"Positional", {"positional"}},
    {"DeviceWithoutValue", {"--device"}},
    {"DeviceWithoutAddress", {"--device", "eeprom"}},
    {"DeviceAtAReadAddress", {"--device", "eeprom@a1"}},
    {"DeviceAddressOver8Bits", {"--device", "eeprom@100"}},
    {"DeviceAddressNotHex", {"--device", "eeprom@zz"}},
    {"DeviceAddressEmpty", {"--device", "eeprom@"}},
    {"TwoDevicesAtOneAddress", {"--device", "eeprom@a0", "--device", "rtc@a0"}},
    {"DeviceAndNoDevices", {"--device", "eeprom@a0", "--no-devices"}},
    {"TenBitAddressOver10Bits", {"--device-10bit", "eeprom@400"}},
    {"TwoTenBitDevicesAtOneAddress", {"--device-10bit", "eeprom@2a5", "--device-10bit", "rtc@2a5"}},
    // f4 is the first address byte of every 10-bit address 0x2xx.
    {"DeviceAtTheFirstByteOfATenBitOne", {"--device", "eeprom@f4", "--device-10bit", "rtc@2a5"}},
    {"NoDevicesAndATenBitDevice", {"--no-devices", "--device-10bit", "eeprom@2a5"}},
    {"UnknownFault", {"--fault", "sometimes"}},
    {"TwoCommandFaults", {"--fault", "echo", "--fault", "late"}},
    {"FixedReplyEmpty", {"--fault", "reply="}},
    {"FaultAtWithoutAFault", {"--fault-at", "2"}},
    {"FaultAtZero", {"--fault", "echo", "--fault-at", "0"}},
    {"FaultAtNotANumber", {"--fault", "echo", "--fault-at", "1,x"}},
    {"FixedReplyOfThreeBytes", {"--fault", "reply=b2,5a,00"}},
    {"FixedReplyByteOver8Bits", {"--fault", "reply=1ff"}},
    {"EchoAndFixedReply", {"--fault", "echo", "--fault", "reply=b0"}},
    {"TwoIdentFaults", {"--fault", "no-ident", "--fault", "zero-ident"}},
    {"FaultOnWithoutAFault", {"--fault-on", "a3"}},
    {"FaultOnWithStuckBus", {"--fault", "stuck-bus", "--fault-on", "a3"}},
    {"FloodNegative", {"--flood", "-1"}},
    {"FloodTooLarge", {"--flood", "1023"}},
    {"FloodNotANumber", {"--flood", "many"}},
    {"FaultOnTrailingComma", {"--fault", "late", "--fault-on", "a3,"}},
    {"IdentBesideTheNoIdentFault", {"--fault", "no-ident", "--ident", "X"}},
    {"IdentEmpty", {"--ident", ""}},
    {"LateMsNegative", {"--late-ms", "-1"}},
    {"LateMsNotANumber", {"--late-ms", "abc"}},
    {"DisconnectAfterNotANumber", {"--disconnect-after", "2x"}},
    {"WriteCycleNegative", {"--write-cycle-ms", "-1"}},
    {"TemperatureTooHigh", {"--temperature", "126"}},
    {"TemperatureTooLow", {"--temperature", "-55.5"}},
    {"PaceWithAValue", {"--pace=yes"}},
    {"LogWithoutValue", {"--log"}},
};

class BadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, IsRefusedWithAMessage) {
    const BadCase& c = GetParam();
    const auto parsed = Parse(c.args);
    // Must stop the test here, since std::get on the next line throws if the line was accepted.
    ASSERT_TRUE(std::holds_alternative<ParseError>(parsed)) << Line(c.args);
    EXPECT_FALSE(std::get<ParseError>(parsed).message.empty()) << Line(c.args);
}

INSTANTIATE_TEST_SUITE_P(SimArgumentsTest, BadCommandLine, testing::ValuesIn(kBadCases),
                         vorn::test::CaseName());

TEST(SimArgumentsTest, HelpShowsEveryOptionAndEveryValueItsTableKnows) {
    const std::string_view usage = SimUsage();
    std::vector<std::string> registered;
    for (const DeviceKindEntry& kind : DeviceKinds()) {
        registered.push_back("--device " + std::string(kind.word) + "@ADDR");
    }
    for (const OptionEntry& option : RegisteredOptions()) {
        registered.push_back(std::string(option.name) + (option.value.empty() ? "" : " ") +
                             std::string(option.value));
    }
    for (const std::string& word : registered) {
        EXPECT_NE(usage.find("\n  " + word + " "), std::string_view::npos) << word;
    }
    // The command line's own options and values.
    for (const std::string_view word : {"--device-10bit KIND@ADDR",
                                        "--no-devices",
                                        "--ident TEXT",
                                        "--fault no-ident",
                                        "--fault zero-ident",
                                        "--fault long-ident",
                                        "--fault no-reply",
                                        "--fault wrong-status",
                                        "--fault echo",
                                        "--fault late",
                                        "--fault reply=HH[,HH]",
                                        "--fault stuck-bus",
                                        "--fault-on CODES",
                                        "--fault-at N[,N...]",
                                        "--late-ms MS",
                                        "--disconnect-after N",
                                        "--link PATH",
                                        "--log FILE",
                                        "-h, --help",
                                        "-V, --version"}) {
        EXPECT_NE(usage.find("\n  " + std::string(word) + " "), std::string_view::npos) << word;
    }
    // Every help text starts in one column, the longest synopsis too.
    EXPECT_NE(usage.find("  --device-10bit KIND@ADDR the same kinds"), std::string_view::npos);
    EXPECT_NE(usage.find("  --disconnect-after N     answer N commands"), std::string_view::npos);
}

}  // namespace
}  // namespace vorn::sim
