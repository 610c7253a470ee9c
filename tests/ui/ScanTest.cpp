// Find Device Address(es): every even address probed with start, address and stop; one report
// (the status line and the address field during and after it: ScanStatusTest.cpp).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <optional>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/ScanBoards.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

const QString kPrevious = QStringLiteral("previous status");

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
    BoxTexts boxes = {};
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
    // While it runs the status line shows the address reached, then the result, once.
    ASSERT_GE(statusChanges.count(), 2);
    for (qsizetype i = 0; i + 1 < statusChanges.count(); ++i) {
        EXPECT_EQ(statusChanges.at(i).at(0).toString(),
                  QString::fromStdString("Scanning: " + Hex(static_cast<int>(2 * i)) + "h"));
    }
    EXPECT_EQ(statusChanges.back().at(0).toString(), c.status);
    EXPECT_EQ(harness.Text("IDC_ADDRESS"), c.address);
    EXPECT_EQ(harness.TakeBoxTexts(), c.boxes);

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

const QString kHeading = QStringLiteral("The Following Addresses Were Found: ");

const ScanCase kScanCases[] = {
    ScanCase{"NoDevice",
             EmptyBus(),
             QStringLiteral("No Addresses Found"),
             kOperatorAddress,
             {},
             "b0",
             "b3"},
    ScanCase{"FirstAndLastAddress",
             Devices({{"eeprom", 0x00}, {"sensor", 0xFE}}),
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
    // Without an adapter nothing answers: the scan says so, not "none found".
    ScanCase{"NoAdapter",
             std::nullopt,
             QStringLiteral("Scan Stopped: No Reply To 128 Of 128 Probes"),
             kOperatorAddress,
             {},
             "",
             "",
             {{QStringLiteral("The Adapter Stopped Answering: No Reply To 128 Of "
                              "128 Probes"),
               QStringLiteral("Error")}}},
};

INSTANTIATE_TEST_SUITE_P(Buses, ScanTest, ::testing::ValuesIn(kScanCases), vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
