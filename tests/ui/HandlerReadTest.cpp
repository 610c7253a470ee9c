// The two reads: the byte read shows as two digits and h; Read w/ACK reads the count given.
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

// The EEPROM's first bytes for the read tests; 0x0a shows as 0ah.
const std::vector<std::uint8_t> kStoredBytes{0x0A, 0x5A, 0xFF, 0x00, 0xA0, 0x07, 0x10, 0x01};

TEST(ReadNack, ShowsTheByteReadWithoutAcknowledge) {
    DialogHarness harness;
    harness.LoadEepromForReading(kStoredBytes);
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.Click("IDC_READ_NACK");
    EXPECT_EQ(harness.Text("IDC_NACK_DATA"), QStringLiteral("0ah"));
    ExpectOutcome(harness, {QStringLiteral("Read w/NACK"), {}, {"cmd a2 00 -> 0a b2"}});
}

struct CountCase {
    const char* name;
    const char16_t* count;
    std::optional<sim::SimConfig> board;
    std::optional<QString> ackData;  // nullopt: keeps its previous text
    Outcome outcome;
};

class ReadAckTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ReadAckTest, ReadsTheCountWithAcknowledge) {
    const CountCase& c = GetParam();
    DialogHarness harness(c.board);
    if (harness.Adapter().IsFound() && c.board->commandFault == CommandFault::None) {
        harness.LoadEepromForReading(kStoredBytes);
    }
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.SetText("IDC_ACK_DATA", QStringLiteral("99h"));
    harness.SetText("IDC_ACK_COUNT", QString::fromUtf16(c.count));
    harness.Click("IDC_READ_ACK");
    EXPECT_EQ(harness.Text("IDC_ACK_DATA"), c.ackData.value_or(QStringLiteral("99h")));
    ExpectOutcome(harness, c.outcome);
}

const QString kReadAck = QStringLiteral("Read w/ACK");
const QString kReadAckFailed = QStringLiteral("Read w/ACK Failed");
const BoxTexts kRangeBox{
    {QStringLiteral("Valid Values For Byte Count Are 1 To 8"), QStringLiteral("Range Error")}};
const BoxTexts kCountInvalidBox{{QStringLiteral("Number Of Bytes Invalid"), kTestAppName}};

Commands AckReads(std::initializer_list<const char*> replies) {
    Commands commands;
    for (const char* reply : replies) {
        commands.push_back(std::string("cmd a2 01 -> ") + reply);
    }
    return commands;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ReadAckTest,
    ::testing::Values(
        CountCase{"One",
                  u"01",
                  sim::SimConfig{},
                  QStringLiteral("0ah"),
                  {kReadAck, {}, AckReads({"0a b2"})}},
        CountCase{"OneWithTextPastTheLimit",
                  u"01 and more",
                  sim::SimConfig{},
                  QStringLiteral("0ah"),
                  {kReadAck, {}, AckReads({"0a b2"})}},
        CountCase{
            "Eight",
            u"08",
            sim::SimConfig{},
            QStringLiteral("0a5aff00a0071001h"),
            {kReadAck,
             {},
             AckReads({"0a b2", "5a b2", "ff b2", "00 b2", "a0 b2", "07 b2", "10 b2", "01 b2"})}},
        CountCase{
            "OneDigit", u"8", sim::SimConfig{}, std::nullopt, {std::nullopt, kCountInvalidBox, {}}},
        CountCase{
            "NotHex", u"0g", sim::SimConfig{}, std::nullopt, {std::nullopt, kCountInvalidBox, {}}},
        CountCase{"Zero",
                  u"00",
                  sim::SimConfig{},
                  QStringLiteral("h"),
                  {kReadAck, kRangeBox, {}, kPreviousStatus}},
        CountCase{"Nine",
                  u"09",
                  sim::SimConfig{},
                  QStringLiteral("h"),
                  {kReadAck, kRangeBox, {}, kPreviousStatus}},
        CountCase{"HexTenIsSixteen",
                  u"10",
                  sim::SimConfig{},
                  QStringLiteral("h"),
                  {kReadAck, kRangeBox, {}, kPreviousStatus}},
        CountCase{"EmptyCountsAs0x47",
                  u"",
                  sim::SimConfig{},
                  QStringLiteral("h"),
                  {kReadAck, kRangeBox, {}, kPreviousStatus}},
        CountCase{"EveryReadFailing",
                  u"03",
                  FaultyBoard(CommandFault::NoReply, {0xA2}),
                  QStringLiteral("h"),
                  {kReadAckFailed,
                   {{kDataRx, kComError}, {kDataRx, kComError}, {kDataRx, kComError}},
                   AckReads({"-", "-", "-"}),
                   kPreviousStatus}},
        CountCase{
            "NoAdapter",
            u"02",
            NoAdapter(),
            QStringLiteral("h"),
            {kReadAckFailed, {{kDataRx, kComError}, {kDataRx, kComError}}, {}, kPreviousStatus}}),
    vorn::test::CaseName());

TEST(ReadAck, AFailedReadAddsNothingAndTheNextStillGoes) {
    DialogHarness harness(FaultyBoardAt(CommandFault::NoReply, {0xA2}, 1));
    harness.LoadEepromForReading(kStoredBytes);
    harness.TakeCommands();
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.SetText("IDC_ACK_COUNT", QStringLiteral("02"));
    harness.Click("IDC_READ_ACK");
    // The first byte (0a) was read on the bus but its reply was lost; the second is 5a.
    EXPECT_EQ(harness.Text("IDC_ACK_DATA"), QStringLiteral("5ah"));
    ExpectOutcome(
        harness,
        {kReadAckFailed, {{kDataRx, kComError}}, AckReads({"-", "5a b2"}), kPreviousStatus});
}

TEST(ReadAck, CountStartsAsOneSoAPlainPressReadsOneByte) {
    DialogHarness harness;
    harness.LoadEepromForReading(kStoredBytes);
    harness.Click("IDC_READ_ACK");
    EXPECT_EQ(harness.Text("IDC_ACK_DATA"), QStringLiteral("0ah"));
    EXPECT_EQ(harness.TakeCommands(1), AckReads({"0a b2"}));
}

}  // namespace
}  // namespace vorn::ui::test
