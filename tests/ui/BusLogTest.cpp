// The bus log: the words of each exchange, the bounded list, and the dialog's log of what it did
// on a virtual board. BusLogWindowTest holds the window that shows it.
#include <gtest/gtest.h>

#include "adapter/AdapterProtocol.h"
#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"
#include "tests/ui/UntimedLog.h"
#include "ui/BusLog.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

// An exchange as the adapter records it: the command, the bytes that arrived and the outcome.
ExchangeRecord Exchange(std::uint8_t command, std::uint8_t argument,
                        std::initializer_list<std::uint8_t> arrived, bool succeeded) {
    ExchangeRecord record;
    record.command[0] = command;
    record.command[1] = argument;
    // A read is answered by the data byte and then the status, the other commands by the status
    // alone. Fewer bytes than this make the reply incomplete.
    record.replyLength = command == protocol::kCmdRead ? 2 : 1;
    record.received = static_cast<int>(arrived.size());
    int i = 0;
    for (const std::uint8_t byte : arrived) {
        record.reply[i++] = byte;
    }
    record.succeeded = succeeded;
    return record;
}

struct VerdictCase {
    const char* name;
    ExchangeRecord exchange;
    const char* bytes;  // command and reply as the line shows them
    const char* operation;
    const char* verdict;
};

ExchangeRecord Stale(ExchangeRecord record) {
    // More bytes lay behind the full reply, so the reply may belong to an earlier command. The
    // case built with this therefore has succeeded set to false.
    record.settled = true;
    record.stale = true;
    return record;
}

ExchangeRecord LateReplyBefore(ExchangeRecord record) {
    // Here the late byte was discarded before the command went out, so the exchange itself can
    // still succeed.
    record.settled = true;
    record.dropped = 1;
    return record;
}

ExchangeRecord Gone(ExchangeRecord record) {
    // The verdict quotes the system's text for this error number, which is why the table expects
    // "Input/output error".
    record.sysError = EIO;
    return record;
}

// The words depend on the command as well as on the failure: a full reply without success is "not
// acknowledged" for a write but "wrong status" for a stop. No bytes at all is "no reply", and one
// of a read's two bytes is "incomplete reply". A system error outranks the empty reply: the last
// case got nothing back either, yet its verdict names the lost device.
const VerdictCase kVerdicts[] = {
    {"StartAcknowledged", Exchange(0xA0, 0x00, {0xB0}, true), "a0 00 -> b0", "start",
     "acknowledged"},
    {"ReadAcknowledged", Exchange(0xA2, 0x01, {0x5A, 0xB2}, true), "a2 01 -> 5a b2", "read-ack",
     "acknowledged"},
    {"AddressNotAcknowledged", Exchange(0xA1, 0xB0, {0xB0}, false), "a1 b0 -> b0", "write b0",
     "not acknowledged"},
    {"StopWrongStatus", Exchange(0xA3, 0x00, {0xB2}, false), "a3 00 -> b2", "stop", "wrong status"},
    {"NoReply", Exchange(0xA2, 0x00, {}, false), "a2 00 -> none", "read-nack", "no reply"},
    {"HalfARead", Exchange(0xA2, 0x00, {0x5A}, false), "a2 00 -> 5a", "read-nack",
     "incomplete reply"},
    {"FollowedByMoreBytes", Stale(Exchange(0xA4, 0x00, {0xB4}, false)), "a4 00 -> b4", "reset",
     "late reply dropped"},
    {"AfterALateReply", LateReplyBefore(Exchange(0xA3, 0x00, {0xB3}, true)), "a3 00 -> b3", "stop",
     "acknowledged, late reply dropped first"},
    {"DeviceGone", Gone(Exchange(0xA0, 0x00, {}, false)), "a0 00 -> none", "start",
     "the serial device is gone (Input/output error)"},
};

class ExchangeWords : public testing::TestWithParam<VerdictCase> {};

TEST_P(ExchangeWords, SayTheBytesBothWaysAndTheVerdict) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(ExchangeVerdict(c.exchange).toStdString(), c.verdict);
    const QString line = ExchangeLine(c.exchange, QTime(12, 4, 5, 120));
    // The column gaps match any number of spaces, while the two after the time are exact. Escaping
    // matters for a verdict with parentheses, such as "(Input/output error)", which would
    // otherwise be read as a group and fail to match.
    const QRegularExpression form(
        QStringLiteral("^12:04:05\\.120  %1 +%2 +%3$")
            .arg(QRegularExpression::escape(QString::fromUtf8(c.bytes)),
                 QRegularExpression::escape(QString::fromUtf8(c.operation)),
                 QRegularExpression::escape(QString::fromUtf8(c.verdict))));
    EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Verdicts, ExchangeWords, testing::ValuesIn(kVerdicts),
                         vorn::test::CaseName());

TEST(BusLogLines, KeepTheNewestAndSayHowManyOlderOnesWentUntilCleared) {
    // Append returns true when it had to drop the oldest line to stay within the bound of 3. Here
    // "four" pushes out "one" and "five" pushes out "two", which leaves three lines and a count of
    // 2.
    BusLog log(3);
    for (const char* line : {"one", "two", "three"}) {
        EXPECT_FALSE(log.Append(QString::fromLatin1(line)));
    }
    EXPECT_TRUE(log.DroppedText().isEmpty());
    EXPECT_TRUE(log.Append(QStringLiteral("four")));
    EXPECT_EQ(log.DroppedText(), QStringLiteral("1 older line dropped"));
    log.Append(QStringLiteral("five"));
    EXPECT_EQ((std::vector<QString>(log.Lines().begin(), log.Lines().end())),
              (std::vector<QString>{QStringLiteral("three"), QStringLiteral("four"),
                                    QStringLiteral("five")}));
    EXPECT_EQ(log.Dropped(), 2u);
    // The saved text puts the dropped count between the heading and the lines, so a reader can
    // tell that the log is not whole.
    EXPECT_EQ(log.FileText(QStringLiteral("Port COM1")),
              QStringLiteral("Port COM1\n2 older lines dropped\nthree\nfour\nfive\n"));
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
    // Clearing also resets the dropped count, or its line would still stand under the heading.
    EXPECT_EQ(log.FileText(QStringLiteral("Port COM1")), QStringLiteral("Port COM1\n"));
}

TEST(DialogBusLog, StartsWithThePortAndTheBoardThenHasALinePerExchangeInOrder) {
    DialogHarness harness(EmptyBus());
    harness.Click("IDC_START");
    harness.SetText("IDC_ADDRESS", QStringLiteral("A0"));
    harness.Click("IDC_WRITE_ADDR");  // nothing answers at a0 on an empty bus
    harness.Click("IDC_STOP");
    // Only the address that nobody acknowledged raises a box; the start and the stop around it
    // both succeed, as the log below shows.
    EXPECT_EQ(harness.TakeBoxTexts(),
              (BoxTexts{{QStringLiteral("Data TX Failed"), QStringLiteral("Error")}}));
    const std::string port = "Port COM1 (" + harness.Sim()->SlavePath() + ")";
    EXPECT_EQ(Untimed(harness.Dialog().Log()), (std::vector<std::string>{
                                                   port + ", board: VORN 2-Wire Sim 1.0",
                                                   "a0 00 -> b0  start  acknowledged",
                                                   "a1 a0 -> e1  write a0  not acknowledged",
                                                   "a3 00 -> b3  stop  acknowledged",
                                               }));
}

struct FaultCase {
    const char* name;
    sim::CommandFault fault;
    const char* line;
};

const FaultCase kFaults[] = {
    {"NoReply", sim::CommandFault::NoReply, "a0 00 -> none  start  no reply"},
    {"WrongStatus", sim::CommandFault::WrongStatus, "a0 00 -> b1  start  wrong status"},
};

class DialogBusLogFaults : public testing::TestWithParam<FaultCase> {};

// What read "Start Failed" alone before: the log tells which.
TEST_P(DialogBusLogFaults, TellAFailedStartsCauseApart) {
    // The fault is set on the start command alone, so the board is still found at start-up. That
    // search is the log's first line and the failed start its second.
    DialogHarness harness(FaultyBoard(GetParam().fault, {protocol::kCmdStart}));
    harness.Click("IDC_START");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Start Failed"));
    const std::vector<std::string> lines = Untimed(harness.Dialog().Log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Boards, DialogBusLogFaults, testing::ValuesIn(kFaults),
                         vorn::test::CaseName());

// A reply that comes after its time-out (the board's late start). The next command right away
// meets it as its own reply with its own behind it, and is not trusted; once the late reply has
// come, the next command discards it first and goes on.
TEST(DialogBusLog, SaysWhereALateReplyWasDropped) {
    {
        // The stop goes out while the start's b0 is still on its way. It meets that b0 where its
        // own b3 was due, with the b3 coming behind it, so the exchange does not count as a
        // success.
        DialogHarness harness(FaultyBoardAt(sim::CommandFault::Late, {protocol::kCmdStart}, 1));
        harness.Click("IDC_START");
        harness.Click("IDC_STOP");
        const std::vector<std::string> lines = Untimed(harness.Dialog().Log());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "a0 00 -> none  start  no reply");
        EXPECT_EQ(lines[2], "a3 00 -> b0  stop  late reply dropped");
    }
    DialogHarness harness(FaultyBoardAt(sim::CommandFault::Late, {protocol::kCmdStart}, 1));
    harness.Click("IDC_START");
    // Waiting for the board's own log line makes sure that the late b0 has been sent before the
    // stop is pressed. Pressing sooner would repeat the case of the first half.
    ASSERT_TRUE(harness.Sim()->WaitForLog(
        [](const std::string& line) { return line.starts_with("cmd a0 00 -> b0"); }));
    harness.Click("IDC_STOP");
    EXPECT_EQ(harness.Text("IDC_STATUS"), QStringLiteral("Stop"));
    const std::vector<std::string> lines = Untimed(harness.Dialog().Log());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "a3 00 -> b3  stop  acknowledged, late reply dropped first");
}

}  // namespace
}  // namespace vorn::ui::test
