// The bus handlers that take no input (Start, Stop, Reset Bus, Read Byte w/NACK's failures)
// against virtual boards that answer, fail to answer or answer wrongly, and against no adapter
// at all: what the operator sees and what reached the board. HandlerReadTest,
// HandlerAddressTest and HandlerWriteTest hold the others.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/HandlerExpectations.h"

namespace vorn::ui::test {
namespace {

using sim::CommandFault;
using vorn::test::PrintTo;
using Commands = std::vector<std::string>;

// One button press and what must follow it. The outcome lists the status line, then the message
// boxes, then the commands the board logged, so the braces in each row below keep that order.
struct PlainCase {
    const char* name;
    const char* button;
    std::optional<sim::SimConfig> board;
    Outcome outcome;
};

class PlainHandlerTest : public ::testing::TestWithParam<PlainCase> {};

// Each row gets a new dialog and its own board, so nothing a failed command leaves behind can
// reach the next row.
TEST_P(PlainHandlerTest, ReportsAndSends) {
    const PlainCase& c = GetParam();
    DialogHarness harness(c.board);
    // The status is filled before the click, so that text left over from earlier cannot be taken
    // for the handler's own report.
    harness.SetText("IDC_STATUS", kPreviousStatus);
    // A marker that no reply in the table would produce. In ReadNackWrongStatus the board does
    // deliver a data byte, ff, before the bad status b3, and a handler that showed it would
    // overwrite the 99h.
    harness.SetText("IDC_NACK_DATA", QStringLiteral("99h"));
    harness.Click(c.button);
    ExpectOutcome(harness, c.outcome);
    // Checked for every row, so Start, Stop and Reset Bus must leave the read field alone as well.
    EXPECT_EQ(harness.Text("IDC_NACK_DATA"), QStringLiteral("99h"))
        << "a failed read must leave the last value";
}

// A failed reset words its box and its status line differently, whereas Start and Stop use one
// text for both. This is the text of the box; kResetStatusFailed is the one for the status line.
const QString kResetFailed = QStringLiteral("2-Wire bus could not be reset");
const QString kResetCaption = QStringLiteral("ERROR");
const QString kResetStatusFailed = QStringLiteral("2-Wire Bus Reset Failed");
// Status line only: the box of a failed read takes its text and caption from kDataRx and
// kComError.
const QString kReadNackFailed = QStringLiteral("Read w/NACK Failed");

// In the command log a good status is the command plus 10h, so a0 is answered by b0 and a4 by b4;
// the WrongStatus rows show one more, b1 for Start and b5 for the reset. Codes in braces after the
// fault limit it to those commands: with {0xA3} the a4 of a reset is still answered and only the
// stop fails. A reset is a4 followed by a3, and the a3 must go out even when a4 has failed; a
// failure of either one makes the whole reset fail. The NoAdapter rows expect the same report as a
// failing board, but an empty log.
INSTANTIATE_TEST_SUITE_P(
    Handlers, PlainHandlerTest,
    ::testing::Values(
        PlainCase{"StartAnswered",
                  "IDC_START",
                  sim::SimConfig{},
                  {QStringLiteral("Start"), {}, {"cmd a0 00 -> b0"}}},
        PlainCase{"StartNoReply",
                  "IDC_START",
                  FaultyBoard(CommandFault::NoReply),
                  {QStringLiteral("Start Failed"),
                   {{QStringLiteral("Start Failed"), kError}},
                   {"cmd a0 00 -> -"}}},
        PlainCase{"StartWrongStatus",
                  "IDC_START",
                  FaultyBoard(CommandFault::WrongStatus),
                  {QStringLiteral("Start Failed"),
                   {{QStringLiteral("Start Failed"), kError}},
                   {"cmd a0 00 -> b1"}}},
        PlainCase{"StartEcho",
                  "IDC_START",
                  FaultyBoard(CommandFault::Echo),
                  {QStringLiteral("Start Failed"),
                   {{QStringLiteral("Start Failed"), kError}},
                   {"cmd a0 00 -> a0 00"}}},
        PlainCase{"StartNoAdapter",
                  "IDC_START",
                  NoAdapter(),
                  {QStringLiteral("Start Failed"), {{QStringLiteral("Start Failed"), kError}}, {}}},
        PlainCase{"StopAnswered",
                  "IDC_STOP",
                  sim::SimConfig{},
                  {QStringLiteral("Stop"), {}, {"cmd a3 00 -> b3"}}},
        PlainCase{"StopLate",
                  "IDC_STOP",
                  FaultyBoard(CommandFault::Late),
                  {QStringLiteral("Stop Failed"),
                   {{QStringLiteral("Stop Failed"), kError}},
                   {"cmd a3 00 -> b3 (late)"}}},
        PlainCase{"StopNoAdapter",
                  "IDC_STOP",
                  NoAdapter(),
                  {QStringLiteral("Stop Failed"), {{QStringLiteral("Stop Failed"), kError}}, {}}},
        PlainCase{"ResetAnswered",
                  "IDC_RESET_BUS",
                  sim::SimConfig{},
                  {QStringLiteral("2-Wire Bus Reset"), {}, {"cmd a4 00 -> b4", "cmd a3 00 -> b3"}}},
        PlainCase{"ResetWithTheStopFailing",
                  "IDC_RESET_BUS",
                  FaultyBoard(CommandFault::NoReply, {0xA3}),
                  {kResetStatusFailed,
                   {{kResetFailed, kResetCaption}},
                   {"cmd a4 00 -> b4", "cmd a3 00 -> -"}}},
        PlainCase{"ResetFailingStopStillSent",
                  "IDC_RESET_BUS",
                  FaultyBoard(CommandFault::WrongStatus, {0xA4}),
                  {kResetStatusFailed,
                   {{kResetFailed, kResetCaption}},
                   {"cmd a4 00 -> b5", "cmd a3 00 -> b3"}}},
        PlainCase{"ResetNoAdapter",
                  "IDC_RESET_BUS",
                  NoAdapter(),
                  {kResetStatusFailed, {{kResetFailed, kResetCaption}}, {}}},
        PlainCase{"ReadNackNoReply",
                  "IDC_READ_NACK",
                  FaultyBoard(CommandFault::NoReply, {0xA2}),
                  {kReadNackFailed, {{kDataRx, kComError}}, {"cmd a2 00 -> -"}}},
        PlainCase{"ReadNackWrongStatus",
                  "IDC_READ_NACK",
                  FaultyBoard(CommandFault::WrongStatus, {0xA2}),
                  {kReadNackFailed, {{kDataRx, kComError}}, {"cmd a2 00 -> ff b3"}}},
        PlainCase{"ReadNackNoAdapter",
                  "IDC_READ_NACK",
                  NoAdapter(),
                  {kReadNackFailed, {{kDataRx, kComError}}, {}}}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
