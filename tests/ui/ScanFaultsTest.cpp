// Find Device Address(es) on boards that do not answer a probe, or answer it with nonsense: the
// probes counted and named, and the list not presented as the bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/ScanBoards.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

sim::SimConfig FaultOn(sim::SimConfig config, std::uint8_t code) {
    config.commandFault = sim::CommandFault::WrongStatus;
    config.faultCodes = {code};
    return config;
}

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

}  // namespace
}  // namespace vorn::ui::test
