// Find Device Address(es): every even address probed with start, address and stop; one report.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <optional>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using sim::DeviceKind;
using vorn::test::PrintTo;

constexpr std::size_t kProbes = 128;
constexpr std::size_t kCommandsPerProbe = 3;
const QString kOperatorAddress = QStringLiteral("A2");
const QString kPrevious = QStringLiteral("previous status");

sim::SimConfig Devices(std::vector<sim::DevicePlacement> devices) {
    sim::SimConfig config;
    config.devices = std::move(devices);
    return config;
}

std::string Hex(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

struct ScanCase {
    const char* name;
    std::optional<sim::SimConfig> board;
    QString status;
    QString address;            // IDC_ADDRESS afterwards
    std::vector<int> answered;  // addresses whose address byte the board acknowledges
    const char* startReply;     // what the board answers to each start
    const char* stopReply;
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, ProbesEveryEvenAddressAndListsThoseThatAnswered) {
    const ScanCase& c = GetParam();
    DialogHarness harness(c.board);
    harness.SetText("IDC_ADDRESS", kOperatorAddress);
    harness.SetText("IDC_STATUS", kPrevious);
    QSignalSpy statusChanges(harness.Field("IDC_STATUS"), &QLineEdit::textChanged);

    harness.Click("IDC_FIND_DEVICES");

    EXPECT_EQ(harness.Text("IDC_STATUS"), c.status);
    EXPECT_EQ(statusChanges.count(), 1) << "the status line is set once, at the end";
    EXPECT_EQ(harness.Text("IDC_ADDRESS"), c.address);
    EXPECT_TRUE(harness.TakeBoxes().empty()) << "the scan shows no box";

    if (!harness.Adapter().IsFound()) {
        return;
    }
    std::vector<std::string> expected;
    for (int a = 0x00; a <= 0xFE; a += 2) {
        const bool answers = std::find(c.answered.begin(), c.answered.end(), a) != c.answered.end();
        expected.push_back(std::string("cmd a0 00 -> ") + c.startReply);
        expected.push_back("cmd a1 " + Hex(a) + " -> " + (answers ? "b1" : "e1"));
        expected.push_back(std::string("cmd a3 00 -> ") + c.stopReply);
    }
    ASSERT_EQ(expected.size(), kProbes * kCommandsPerProbe);
    EXPECT_EQ(harness.TakeCommands(expected.size()), expected);
}

sim::SimConfig FaultOn(sim::SimConfig config, std::uint8_t code) {
    config.commandFault = sim::CommandFault::WrongStatus;
    config.faultCodes = {code};
    return config;
}

const QString kHeading = QStringLiteral("The Following Addresses Were Found: ");

INSTANTIATE_TEST_SUITE_P(
    Buses, ScanTest,
    ::testing::Values(ScanCase{"NoDevice",
                               EmptyBus(),
                               QStringLiteral("No Addresses Found"),
                               kOperatorAddress,
                               {},
                               "b0",
                               "b3"},
                      ScanCase{"FirstAndLastAddress",
                               Devices({{DeviceKind::Eeprom, 0x00}, {DeviceKind::Sensor, 0xFE}}),
                               kHeading + QStringLiteral("00h feh "),
                               QStringLiteral("fe"),
                               {0x00, 0xFE},
                               "b0",
                               "b3"},
                      ScanCase{"SeveralInAscendingOrder",
                               sim::SimConfig{},
                               kHeading + QStringLiteral("90h a0h d0h "),
                               QStringLiteral("d0"),
                               {0x90, 0xA0, 0xD0},
                               "b0",
                               "b3"},
                      ScanCase{"FailingStartsAreIgnored",
                               FaultOn(Devices({{DeviceKind::Rtc, 0x68}}), 0xA0),
                               kHeading + QStringLiteral("68h "),
                               QStringLiteral("68"),
                               {0x68},
                               "b1",
                               "b3"},
                      ScanCase{"FailingStopsAreIgnored",
                               FaultOn(Devices({{DeviceKind::Rtc, 0x68}}), 0xA3),
                               kHeading + QStringLiteral("68h "),
                               QStringLiteral("68"),
                               {0x68},
                               "b0",
                               "b2"},
                      ScanCase{"NoAdapter",
                               std::nullopt,
                               QStringLiteral("No Addresses Found"),
                               kOperatorAddress,
                               {},
                               "",
                               ""}),
    vorn::test::CaseName());

TEST(Scan, AddressFieldTakesEachFoundAddressInTurn) {
    DialogHarness harness(Devices({{DeviceKind::Eeprom, 0x10}, {DeviceKind::Rtc, 0x20}}));
    QSignalSpy addressChanges(harness.Field("IDC_ADDRESS"), &QLineEdit::textChanged);
    harness.Click("IDC_FIND_DEVICES");
    ASSERT_EQ(addressChanges.count(), 2);
    EXPECT_EQ(addressChanges.at(0).at(0).toString(), QStringLiteral("10"));
    EXPECT_EQ(addressChanges.at(1).at(0).toString(), QStringLiteral("20"));
}

}  // namespace
}  // namespace vorn::ui::test
