// Every registered device kind, taken from the registry: its word and help as the command line
// and --help use them, and a device of it placed by the command line answering on the bus; the
// kinds' blocks of settings in the board's configuration.
#include "sim/DeviceKinds.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "sim/Bus.h"
#include "sim/DeviceFactory.h"
#include "sim/Eeprom.h"
#include "sim/SimArguments.h"
#include "tests/sim/FakeClock.h"
#include "tests/sim/UnknownKind.h"

namespace vorn::sim {
namespace {

TEST(DeviceKinds, AreListedOnceEachInTheOrderOfTheirWords) {
    const std::vector<DeviceKindEntry> kinds = DeviceKinds();
    ASSERT_FALSE(kinds.empty());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const std::string_view word = kinds[i].word;
        EXPECT_FALSE(word.empty());
        // A placement is word@ADDR: the word holds nothing the parser splits at.
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string_view::npos)
            << word;
        EXPECT_FALSE(kinds[i].help.empty()) << word;
        EXPECT_NE(kinds[i].make, nullptr) << word;
        if (i > 0) {
            EXPECT_LT(kinds[i - 1].word, word) << "out of order, or twice";
        }
        const std::optional<DeviceKindEntry> found = FindDeviceKind(word);
        ASSERT_TRUE(found) << word;
        EXPECT_EQ(found->word, word);
    }
    EXPECT_FALSE(FindDeviceKind(test::UnknownKind()));
}

class EachDeviceKind : public testing::TestWithParam<DeviceKindEntry> {};

// The device answers both its addresses: an 8-bit one, and a 10-bit one (its first byte, then
// the low byte).
TEST_P(EachDeviceKind, IsPlacedByTheCommandLineAndAnswersItsAddresses) {
    const std::string word(GetParam().word);
    const std::vector<std::string> args = {"vorn-sim", "--device", word + "@a4", "--device-10bit",
                                           word + "@2a5"};
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    const auto parsed = ParseSimArguments(static_cast<int>(argv.size()), argv.data());
    const auto* arguments = std::get_if<SimArguments>(&parsed);
    ASSERT_NE(arguments, nullptr) << std::get<ParseError>(parsed).message;
    EXPECT_EQ(arguments->config.devices, (std::vector<DevicePlacement>{{word, 0xA4}}));

    test::FakeClock clock;
    Bus bus;
    AttachDevices(bus, arguments->config, clock, std::tm{});
    bus.Start();
    EXPECT_TRUE(bus.Write(0xA4));
    bus.Stop();
    bus.Start();
    EXPECT_FALSE(bus.Write(0xA6)) << "a device where none was placed";
    bus.Stop();
    bus.Start();
    EXPECT_TRUE(bus.Write(TenBitFirstByte(0x2A5)));
    EXPECT_TRUE(bus.Write(0xA5));
    bus.Stop();
    // --help lists it.
    EXPECT_NE(SimUsage().find("\n  --device " + word + "@ADDR "), std::string_view::npos);
}

// A test is named by its kind's word.
struct KindWord {
    std::string operator()(const testing::TestParamInfo<DeviceKindEntry>& kind) const {
        std::string name(kind.param.word);
        std::erase(name, '-');
        return name;
    }
};

INSTANTIATE_TEST_SUITE_P(Registered, EachDeviceKind, testing::ValuesIn(DeviceKinds()), KindWord());

// A block of settings as a kind declares it.
struct TestSettings {
    int value = 7;
};

TEST(KindSettings, ABlockReadsItsDefaultsUntilSetAndACopyKeepsItsOwn) {
    SimConfig config;
    const SimConfig& unset = config;
    EXPECT_EQ(unset.kindSettings.Of<TestSettings>().value, 7);

    const SimConfig before = config;
    config.kindSettings.Of<TestSettings>().value = 9;
    const SimConfig after = config;
    config.kindSettings.Of<TestSettings>().value = 11;

    EXPECT_EQ(before.kindSettings.Of<TestSettings>().value, 7);
    EXPECT_EQ(after.kindSettings.Of<TestSettings>().value, 9);
    EXPECT_EQ(std::as_const(config).kindSettings.Of<TestSettings>().value, 11);
    // One kind's block leaves another's alone.
    EXPECT_EQ(config.kindSettings.Of<EepromSettings>().writeCycle, kDefaultWriteCycle);
}

}  // namespace
}  // namespace vorn::sim
