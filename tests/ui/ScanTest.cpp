// Find Device Address(es): every even address probed with start, address and stop; one report.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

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
                                 QStringLiteral("Error")}}}),
    vorn::test::CaseName());

// Probes whose start, address and stop all got no reply: they are counted, the list is not
// presented as the bus, and a silent adapter ends the scan after a few of them.
struct SilentCase {
    const char* name;
    sim::SimConfig board;
    QString status;
    BoxTexts boxes;
    std::size_t commands;  // what reached the board, the silent ones included
};

class SilentProbesTest : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentProbesTest, NameHowManyProbesWentUnanswered) {
    const SilentCase& c = GetParam();
    DialogHarness harness(c.board);
    harness.Click("IDC_FIND_DEVICES");
    EXPECT_EQ(harness.Text("IDC_STATUS"), c.status);
    EXPECT_EQ(harness.TakeBoxTexts(), c.boxes);
    EXPECT_EQ(harness.TakeCommands(c.commands).size(), c.commands);
}

// Commands n to n + 2 of the scan are the probe of address 2 * (n - 1) / 3.
sim::SimConfig SilentProbesAt(std::initializer_list<unsigned> firstCommands) {
    sim::SimConfig config = FaultyBoard(sim::CommandFault::NoReply);
    for (const unsigned first : firstCommands) {
        config.faultAt.insert({first, first + 1, first + 2});
    }
    return config;
}

sim::SimConfig StopsAnsweringAfter(unsigned commands) {
    sim::SimConfig config = FaultyBoard(sim::CommandFault::NoReply);
    for (unsigned n = commands + 1; n <= kProbes * kCommandsPerProbe; ++n) {
        config.faultAt.insert(n);
    }
    return config;
}

const QString kError = QStringLiteral("Error");

INSTANTIATE_TEST_SUITE_P(
    Scans, SilentProbesTest,
    ::testing::Values(
        // The probes of 02 and 92 went unanswered: 90h a0h d0h may not be all of the bus.
        SilentCase{"TwoProbesUnanswered",
                   SilentProbesAt({4, 3 * 0x49 + 1}),
                   QStringLiteral("Scan Incomplete: No Reply To 2 Of 128 Probes - Answered: "
                                  "90h a0h d0h "),
                   {{QStringLiteral("The Adapter Did Not Reply To 2 Of 128 Probes"), kError}},
                   kProbes* kCommandsPerProbe},
        // The address byte was answered, but the stop after it was not: its address is unknown.
        SilentCase{"OnlyTheStopUnanswered",
                   FaultyBoardAt(sim::CommandFault::NoReply, {0xA3}, 5),
                   QStringLiteral("Scan Incomplete: No Reply To 1 Of 128 Probes - Answered: "
                                  "90h a0h d0h "),
                   {{QStringLiteral("The Adapter Did Not Reply To 1 Of 128 Probes"), kError}},
                   kProbes* kCommandsPerProbe},
        SilentCase{"SilentFromTheStart",
                   FaultyBoard(sim::CommandFault::NoReply),
                   QStringLiteral("Scan Stopped: No Reply To 128 Of 128 Probes"),
                   {{QStringLiteral("The Adapter Stopped Answering: No Reply To 128 Of 128 Probes"),
                     kError}},
                   4 * kCommandsPerProbe},
        // Ten probes answered, then four without a reply: the other 114 are not waited out.
        SilentCase{"StopsAnsweringHalfWay",
                   StopsAnsweringAfter(10 * kCommandsPerProbe),
                   QStringLiteral("Scan Stopped: No Reply To 118 Of 128 Probes"),
                   {{QStringLiteral("The Adapter Stopped Answering: No Reply To 118 Of 128 Probes"),
                     kError}},
                   14 * kCommandsPerProbe}),
    vorn::test::CaseName());

// Boards that answer starts or stops with something else than their success code: no address
// of theirs is found or absent, and the scan says on how many probes it did not understand them.
struct NonsenseCase {
    const char* name;
    sim::SimConfig board;
    QString status;
    QString address;  // IDC_ADDRESS afterwards
    QString box;
};

sim::SimConfig AnswersB1() {
    sim::SimConfig config = FaultyBoard(sim::CommandFault::FixedReply);
    config.fixedReply.Push(0xB1);
    return config;
}

const QString kNoneUnderstood = QStringLiteral(
    "Scan Incomplete: Replies Not Understood On 128 Of "
    "128 Probes");
const QString kNoneUnderstoodBox =
    QStringLiteral("The Adapter's Replies Were Not Understood On 128 Of 128 Probes");

class NonsenseScanTest : public ::testing::TestWithParam<NonsenseCase> {};

TEST_P(NonsenseScanTest, IsNeitherAnEmptyNorAFullBus) {
    const NonsenseCase& c = GetParam();
    DialogHarness harness(c.board);
    harness.SetText("IDC_ADDRESS", kOperatorAddress);
    harness.Click("IDC_FIND_DEVICES");
    EXPECT_EQ(harness.Text("IDC_STATUS"), c.status);
    EXPECT_EQ(harness.Text("IDC_ADDRESS"), c.address);
    EXPECT_EQ(harness.TakeBoxTexts(), (BoxTexts{{c.box, kError}}));
    EXPECT_EQ(harness.TakeCommands(kProbes * kCommandsPerProbe).size(),
              kProbes * kCommandsPerProbe);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, NonsenseScanTest,
    ::testing::Values(
        NonsenseCase{"EchoesItsCommands", FaultyBoard(sim::CommandFault::Echo), kNoneUnderstood,
                     kOperatorAddress, kNoneUnderstoodBox},
        NonsenseCase{"WrongStatusToEverything", FaultyBoard(sim::CommandFault::WrongStatus),
                     kNoneUnderstood, kOperatorAddress, kNoneUnderstoodBox},
        NonsenseCase{"B1ToEverything", AnswersB1(), kNoneUnderstood, kOperatorAddress,
                     kNoneUnderstoodBox},
        NonsenseCase{"WrongStatusToStarts", FaultOn(Devices({{"rtc", 0x68}}), 0xA0),
                     kNoneUnderstood, kOperatorAddress, kNoneUnderstoodBox},
        NonsenseCase{"WrongStatusToStops", FaultOn(Devices({{"rtc", 0x68}}), 0xA3), kNoneUnderstood,
                     kOperatorAddress, kNoneUnderstoodBox},
        // The 81st start is A0's: the EEPROM acknowledged, but between a start not confirmed.
        NonsenseCase{"OneStartAnsweredWrongly",
                     FaultyBoardAt(sim::CommandFault::WrongStatus, {0xA0}, 81),
                     QStringLiteral("Scan Incomplete: Replies Not Understood On 1 Of 128 Probes - "
                                    "Answered: 90h d0h "),
                     QStringLiteral("d0"),
                     QStringLiteral("The Adapter's Replies Were Not Understood On 1 Of 128 "
                                    "Probes")}),
    vorn::test::CaseName());

// A board at the real byte time: the scan takes a while, and the status line follows it.
TEST(Scan, OnASlowBoardTheStatusLineShowsTheAddressReached) {
    sim::SimConfig slow;
    slow.pace = true;
    DialogHarness harness(slow);
    harness.Dialog().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Dialog()));
    QStringList seen;  // what an observer of the screen reads, sampled from the dialog's loop
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString status = harness.Text("IDC_STATUS");
        if (seen.isEmpty() || seen.back() != status) {
            seen << status;
        }
    });
    sampler.start(1);
    harness.Click("IDC_FIND_DEVICES");
    sampler.stop();
    ASSERT_GE(seen.size(), 3) << "the status line stood still during the scan";
    int last = -1;
    for (const QString& status : seen.mid(1)) {
        if (!status.startsWith(QStringLiteral("Scanning: "))) {
            break;
        }
        const int address = status.mid(10, 2).toInt(nullptr, 16);
        EXPECT_GT(address, last) << status.toStdString();
        last = address;
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(harness.Text("IDC_STATUS"), kHeading + QStringLiteral("90h a0h d0h "));
}

TEST(Scan, AddressFieldTakesEachFoundAddressInTurn) {
    DialogHarness harness(Devices({{"eeprom", 0x10}, {"rtc", 0x20}}));
    QSignalSpy addressChanges(harness.Field("IDC_ADDRESS"), &QLineEdit::textChanged);
    harness.Click("IDC_FIND_DEVICES");
    ASSERT_EQ(addressChanges.count(), 2);
    EXPECT_EQ(addressChanges.at(0).at(0).toString(), QStringLiteral("10"));
    EXPECT_EQ(addressChanges.at(1).at(0).toString(), QStringLiteral("20"));
}

}  // namespace
}  // namespace vorn::ui::test

namespace vorn::ui::test {
namespace {

TEST(Scan, TheWholeListIsInTheStatusLinesTooltipAndAccessibleDescription) {
    // 24 devices: more than the status line shows.
    std::vector<sim::DevicePlacement> devices;
    QString list = QStringLiteral("The Following Addresses Were Found: ");
    for (int a = 0x10; a < 0x10 + 24 * 2; a += 2) {
        devices.push_back({"sensor", static_cast<std::uint8_t>(a)});
        list += QString::asprintf("%02xh ", a);
    }
    DialogHarness harness(Devices(devices));
    harness.Click("IDC_FIND_DEVICES");
    QLineEdit* status = harness.Field("IDC_STATUS");
    ASSERT_EQ(status->text(), list);
    EXPECT_GT(status->fontMetrics().horizontalAdvance(list), status->width());
    EXPECT_EQ(status->toolTip(), list);
    EXPECT_EQ(status->accessibleDescription(), list);
}

}  // namespace
}  // namespace vorn::ui::test
