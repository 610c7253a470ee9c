// Each of vorn-sim's option values: what its entry takes, and the message for what it does not.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sim/SimArguments.h"
#include "tests/sim/SimArgumentsParse.h"
#include "tests/sim/UnknownKind.h"
#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

using test::ExpectedPlacement;
using test::Parse;
using test::Temperature;
using test::WriteCycle;
using vorn::test::PrintTo;

// An option's value, and the error it must give (empty: accepted, and `holds` checks it).
struct ValueCase {
    const char* name;
    // The command line's words as Parse gets them: an option and its value are two elements,
    // unless the case is about the joined form, as in --pace=yes.
    std::vector<std::string> args;
    // Compared with the whole message, so a change of wording, range or option prefix shows up
    // here.
    std::string error;
    // Rejected cases leave it out. An accepted case must set it, because calling an empty
    // std::function throws std::bad_function_call.
    std::function<bool(const SimConfig&)> holds = nullptr;
};

class SimValueTest : public testing::TestWithParam<ValueCase> {};

// Parse returns a variant of the arguments or an error. The case's error text picks the branch, so
// an option accepted by mistake fails just as one refused by mistake does.
TEST_P(SimValueTest, TakesWhatItsEntryAllowsAndSaysWhatIsWrong) {
    const ValueCase& c = GetParam();
    const auto parsed = Parse(c.args);
    if (c.error.empty()) {
        // get_if gives null for the other alternative instead of throwing, so an unexpected
        // refusal ends in the assertion below, which prints the parser's own message.
        const auto* args = std::get_if<SimArguments>(&parsed);
        ASSERT_NE(args, nullptr) << std::get<ParseError>(parsed).message;
        // Looks at the resulting configuration and not just at the acceptance, so a value that is
        // parsed but stored wrongly or in the wrong unit is caught.
        EXPECT_TRUE(c.holds(args->config));
    } else {
        // Must be fatal: with the other alternative in the variant, the std::get below would throw
        // std::bad_variant_access.
        ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
        EXPECT_EQ(std::get<ParseError>(parsed).message, c.error);
    }
}

// Limits are tested in pairs where both sides matter: --late-ms takes 60000 and refuses 60001. Two
// messages are kept apart. Text that is not a number of the option's form, such as 5ms or a signed
// -1 for --late-ms, gives "expected ..., not ...". A number outside the range gives "is out of
// range" and repeats the text as typed; inf, nan and 1e999 belong to this group. The flood value
// 18446744073709551617 is 2^64 + 1 and would pass as 1 if it wrapped. In a --fault-at list one
// number too large refuses the whole list.
INSTANTIATE_TEST_SUITE_P(
    OptionValues, SimValueTest,
    testing::Values(
        ValueCase{"DeviceOfUnknownKind",
                  {"--device", test::UnknownKind() + "@a0"},
                  ExpectedPlacement("--device")},
        ValueCase{"TenBitDeviceOfUnknownKind",
                  {"--device-10bit", test::UnknownKind() + "@2a5"},
                  ExpectedPlacement("--device-10bit")},
        ValueCase{"FaultUnknown", {"--fault", "sometimes"}, "--fault: unknown fault"},
        // The 7-bit address's read address, typed where its 8-bit write address belongs.
        ValueCase{"DeviceAtAReadAddress",
                  {"--device", "eeprom@0x51"},
                  "--device: address 51 is odd: ADDR is the 8-bit write address, even (a0 for the "
                  "7-bit address 0x50, whose read address is a1)"},
        ValueCase{"ValueMissing", {"--late-ms"}, "--late-ms: needs a value"},
        ValueCase{"ValueForAFlag", {"--pace=yes"}, "--pace: takes no value"},
        ValueCase{"UnknownOption", {"--bogus"}, "--bogus: unknown option (see --help)"},
        // Every numeric option: its range, and values that overflow its type.
        ValueCase{"WriteCycleAtItsTop",
                  {"--write-cycle-ms", "60000"},
                  "",
                  [](auto& c) { return WriteCycle(c) == std::chrono::seconds(60); }},
        ValueCase{"WriteCycleOverItsTop",
                  {"--write-cycle-ms", "60000.5"},
                  "--write-cycle-ms: 60000.5 is out of range: milliseconds from 0 to 60000"},
        // Once converted to microseconds, these would overflow the clock's arithmetic.
        ValueCase{"WriteCycleOverflowingTheClock",
                  {"--write-cycle-ms", "1e300"},
                  "--write-cycle-ms: 1e300 is out of range: milliseconds from 0 to 60000"},
        ValueCase{"WriteCycleOverflowingADouble",
                  {"--write-cycle-ms", "1e999"},
                  "--write-cycle-ms: 1e999 is out of range: milliseconds from 0 to 60000"},
        ValueCase{"WriteCycleInfinite",
                  {"--write-cycle-ms", "inf"},
                  "--write-cycle-ms: inf is out of range: milliseconds from 0 to 60000"},
        ValueCase{"WriteCycleNotANumber",
                  {"--write-cycle-ms", "nan"},
                  "--write-cycle-ms: nan is out of range: milliseconds from 0 to 60000"},
        ValueCase{"WriteCycleWithAUnit",
                  {"--write-cycle-ms", "5ms"},
                  "--write-cycle-ms: expected milliseconds from 0 to 60000, not \"5ms\""},
        ValueCase{"LateAtItsTop",
                  {"--late-ms", "60000"},
                  "",
                  [](auto& c) { return c.lateReply == std::chrono::milliseconds(60000); }},
        ValueCase{"LateOverItsTop",
                  {"--late-ms", "60001"},
                  "--late-ms: 60001 is out of range: milliseconds from 0 to 60000"},
        // One more than an unsigned holds: it must not wrap round to 0.
        ValueCase{"LateOneMoreThanAnUnsigned",
                  {"--late-ms", "4294967296"},
                  "--late-ms: 4294967296 is out of range: milliseconds from 0 to 60000"},
        ValueCase{"LateNegative",
                  {"--late-ms", "-1"},
                  "--late-ms: expected milliseconds from 0 to 60000, not \"-1\""},
        ValueCase{"DisconnectAtItsTop",
                  {"--disconnect-after", "4294967295"},
                  "",
                  [](auto& c) { return c.disconnectAfter == 4294967295U; }},
        ValueCase{"DisconnectOneMoreThanAnUnsigned",
                  {"--disconnect-after", "4294967296"},
                  "--disconnect-after: 4294967296 is out of range: commands from 0 to "
                  "4294967295"},
        ValueCase{"FloodOverflowingALong",
                  {"--flood", "18446744073709551617"},
                  "--flood: 18446744073709551617 is out of range: bytes from 0 to 1022"},
        ValueCase{"FloodOverItsTop",
                  {"--flood", "1023"},
                  "--flood: 1023 is out of range: bytes from 0 to 1022"},
        ValueCase{"TemperatureAtItsBottom",
                  {"--temperature", "-55"},
                  "",
                  [](auto& c) { return Temperature(c) == -55.0; }},
        ValueCase{"TemperatureNotANumber",
                  {"--temperature", "nan"},
                  "--temperature: nan is out of range: degrees Celsius from -55 to 125"},
        ValueCase{"TemperatureOverItsTop",
                  {"--temperature", "125.5"},
                  "--temperature: 125.5 is out of range: degrees Celsius from -55 to 125"},
        ValueCase{"FaultAtOneMoreThanAnUnsigned",
                  {"--fault", "echo", "--fault-at", "2,4294967296"},
                  "--fault-at: expected command numbers from 1, e.g. 2 or 1,3 (each at most "
                  "4294967295)"},
        ValueCase{"FaultAtItsTop",
                  {"--fault", "echo", "--fault-at", "4294967295"},
                  "",
                  [](auto& c) { return c.faultAt == std::set<unsigned>{4294967295U}; }}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::sim
