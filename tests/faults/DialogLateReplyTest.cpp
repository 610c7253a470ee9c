// The dialog against a board whose replies come after their exchange gave up, and one that
// identifies itself oddly: no late byte counts for a later exchange, any identification byte is
// the board.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstdint>

#include "tests/faults/BoxCaptions.h"
#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using std::chrono::milliseconds;
using vorn::test::PrintTo;

// A reply that comes after its exchange gave up, while the board holds back everything behind
// it: just after the time-out, and at twice it. The late byte never counts for a later exchange.
struct LateCase {
    const char* name;
    milliseconds late;
};

class DialogLateReply : public testing::TestWithParam<LateCase> {};

sim::SimConfig LateAt(std::uint8_t code, unsigned n, milliseconds late) {
    sim::SimConfig config = FaultyBoardAt(sim::CommandFault::Late, {code}, n);
    config.lateReply = late;
    return config;
}

TEST_P(DialogLateReply, TheScanNeitherInventsNorDropsADevice) {
    // The 81st address byte is A0's: the EEPROM's acknowledge comes late.
    DialogHarness harness(LateAt(0xA1, 81, GetParam().late));
    harness.Click("IDC_FIND_DEVICES");
    EXPECT_EQ(harness.Text("IDC_STATUS"),
              QStringLiteral("Scan Incomplete: No Reply To 1 Of 128 Probes - Answered: 90h d0h "));
    EXPECT_EQ(harness.TakeBoxTexts(),
              (BoxTexts{{QStringLiteral("The Adapter Did Not Reply To 1 Of 128 Probes"), kError}}));
    // Once the line is quiet again, the same scan finds the whole bus.
    harness.Click("IDC_FIND_DEVICES");
    EXPECT_EQ(harness.Text("IDC_STATUS"),
              QStringLiteral("The Following Addresses Were Found: 90h a0h d0h "));
}

TEST_P(DialogLateReply, AReadsLateByteIsNeverTheNextReadsOwn) {
    DialogHarness harness(LateAt(0xA2, 1, GetParam().late));
    harness.LoadEepromForReading({0x0A, 0x5A, 0xFF});
    harness.SetText("IDC_ACK_COUNT", QStringLiteral("03"));
    harness.Click("IDC_READ_ACK");
    // 0a was read on the bus but came too late. While the board still held it back, the next
    // read may fail too (its own reply waits behind the late one), but every byte shown is the
    // EEPROM's own at its place: 5a, ff, never 0a.
    const QString data = harness.Text("IDC_ACK_DATA");
    EXPECT_TRUE(QStringLiteral("5affh").endsWith(data) && data.size() >= 3) << data.toStdString();
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Read w/ACK Failed"));
    const BoxTexts boxes = harness.TakeBoxTexts();
    EXPECT_EQ(boxes.size(), 3 - (data.size() - 1) / 2) << "one box for each byte not shown";
    for (const auto& box : boxes) {
        EXPECT_EQ(box, (std::pair{kRxFailed, kComError}));
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, DialogLateReply,
                         testing::Values(LateCase{"JustAfterTheTimeOut", milliseconds(110)},
                                         LateCase{"TwiceTheTimeOut", milliseconds(200)}),
                         vorn::test::CaseName());

struct IdentCase {
    const char* name;
    sim::IdentFault fault;
    bool found;
};

class DialogIdent : public testing::TestWithParam<IdentCase> {};

TEST_P(DialogIdent, AnyByteIsTheBoardAndNoByteIsNone) {
    sim::SimConfig config;
    config.identFault = GetParam().fault;
    DialogHarness harness(config);
    BoxTexts startup;
    for (const ShownBox& box : harness.StartupBoxes()) {
        startup.push_back({box.text, box.caption});
    }
    if (!GetParam().found) {
        EXPECT_EQ(startup, (BoxTexts{{QStringLiteral("VORN Board Not Found"), kThisProgram}}));
        harness.Click("IDC_START");
        EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{QStringLiteral("Start Failed"), kError}}));
        return;
    }
    EXPECT_TRUE(startup.empty());
    // A long identification's tail waits in the input; the first command drops it.
    harness.Click("IDC_START");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Start"));
    EXPECT_TRUE(harness.TakeBoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, DialogIdent,
                         testing::Values(IdentCase{"None", sim::IdentFault::Silent, false},
                                         IdentCase{"OneZeroByte", sim::IdentFault::ZeroByte, true},
                                         IdentCase{"LongerThan19Bytes", sim::IdentFault::TooLong,
                                                   true}),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
