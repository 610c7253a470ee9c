// The nine bus handlers against virtual boards that answer, fail to answer or answer wrongly,
// and against no adapter at all: what the operator sees and what reached the board.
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

const QString kError = QStringLiteral("Error");
const QString kDataTx = QStringLiteral("Data TX Failed");
const QString kDataRx = QStringLiteral("Data RX Failed");
const QString kComError = QStringLiteral("COM Error");

std::optional<sim::SimConfig> NoAdapter() {
    return std::nullopt;
}

// ---- Handlers that take no input: Start, Stop, Reset Bus, Read Byte w/NACK (failures) ----

struct PlainCase {
    const char* name;
    const char* button;
    std::optional<sim::SimConfig> board;
    Outcome outcome;
};

class PlainHandlerTest : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainHandlerTest, ReportsAndSends) {
    const PlainCase& c = GetParam();
    DialogHarness harness(c.board);
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.SetText("IDC_NACK_DATA", QStringLiteral("99h"));
    harness.Click(c.button);
    ExpectOutcome(harness, c.outcome);
    EXPECT_EQ(harness.Text("IDC_NACK_DATA"), QStringLiteral("99h"))
        << "a failed read must leave the last value";
}

const QString kResetFailed = QStringLiteral("2-Wire bus could not be reset");
const QString kResetCaption = QStringLiteral("ERROR");
const QString kResetStatusFailed = QStringLiteral("2-Wire Bus Reset Failed");
const QString kReadNackFailed = QStringLiteral("Read w/NACK Failed");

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

// ---- Reads: the byte read shows as two digits and h ----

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

// ---- Write Addr Byte and Read Addr Byte ----

struct AddressCase {
    const char* name;
    const char* button;
    const char16_t* address;
    bool startFirst;  // put a start on the bus first, so that a device can answer its address
    std::optional<sim::SimConfig> board;
    Outcome outcome;
};

class AddressHandlerTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressHandlerTest, SendsTheEvenAddressOrItsReadForm) {
    const AddressCase& c = GetParam();
    DialogHarness harness(c.board);
    if (c.startFirst) {
        ASSERT_TRUE(harness.Adapter().SendStart());
        harness.TakeCommands(1);
    }
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.SetText("IDC_ADDRESS", QString::fromUtf16(c.address));
    harness.Click(c.button);
    ExpectOutcome(harness, c.outcome);
    EXPECT_EQ(harness.Text("IDC_ADDRESS"), QString::fromUtf16(c.address));
}

const char* const kWrite = "IDC_WRITE_ADDR";
const char* const kRead = "IDC_READ_ADDR";
const BoxTexts kAddressInvalid{{QStringLiteral("Address Invalid"), kTestAppName}};
const BoxTexts kAddressOdd{
    {QStringLiteral("Write Addresses Must Be Even Numbers"), QStringLiteral("Address Error")}};
const BoxTexts kTxFailed{{kDataTx, kError}};
const QString kWriteAddress = QStringLiteral("Write Address");
const QString kWriteAddressFailed = QStringLiteral("Write Address Failed");
const QString kReadAddress = QStringLiteral("Read Address");
const QString kReadAddressFailed = QStringLiteral("Read Address Failed");

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressHandlerTest,
    ::testing::Values(
        AddressCase{"WriteEmpty", kWrite, u"", true, sim::SimConfig{}, {std::nullopt, {}, {}}},
        AddressCase{"ReadEmpty", kRead, u"", true, sim::SimConfig{}, {std::nullopt, {}, {}}},
        AddressCase{"WriteOneDigit",
                    kWrite,
                    u"A",
                    true,
                    sim::SimConfig{},
                    {std::nullopt, kAddressInvalid, {}}},
        AddressCase{"ReadNotHex",
                    kRead,
                    u"x0",
                    true,
                    sim::SimConfig{},
                    {std::nullopt, kAddressInvalid, {}}},
        AddressCase{
            "WriteOdd", kWrite, u"a1", true, sim::SimConfig{}, {std::nullopt, kAddressOdd, {}}},
        AddressCase{
            "ReadOdd", kRead, u"A1", true, sim::SimConfig{}, {std::nullopt, kAddressOdd, {}}},
        AddressCase{"WriteEven",
                    kWrite,
                    u"A0",
                    true,
                    sim::SimConfig{},
                    {kWriteAddress, {}, {"cmd a1 a0 -> b1"}}},
        AddressCase{"ReadEvenSendsTheReadForm",
                    kRead,
                    u"a0",
                    true,
                    sim::SimConfig{},
                    {kReadAddress, {}, {"cmd a1 a1 -> b1"}}},
        AddressCase{"WriteIgnoresPastTwoCharacters",
                    kWrite,
                    u"a0h",
                    true,
                    sim::SimConfig{},
                    {kWriteAddress, {}, {"cmd a1 a0 -> b1"}}},
        AddressCase{"ReadIgnoresPastTwoCharacters",
                    kRead,
                    u"A0B",
                    true,
                    sim::SimConfig{},
                    {kReadAddress, {}, {"cmd a1 a1 -> b1"}}},
        AddressCase{"WriteNobodyAnswers",
                    kWrite,
                    u"00",
                    true,
                    sim::SimConfig{},
                    {kWriteAddressFailed, kTxFailed, {"cmd a1 00 -> e1"}}},
        AddressCase{"ReadNobodyAnswers",
                    kRead,
                    u"00",
                    true,
                    sim::SimConfig{},
                    {kReadAddressFailed, kTxFailed, {"cmd a1 01 -> e1"}}},
        AddressCase{"ReadHighestAddress",
                    kRead,
                    u"fe",
                    true,
                    sim::SimConfig{},
                    {kReadAddressFailed, kTxFailed, {"cmd a1 ff -> e1"}}},
        AddressCase{"WriteWithoutStart",
                    kWrite,
                    u"A0",
                    false,
                    sim::SimConfig{},
                    {kWriteAddressFailed, kTxFailed, {"cmd a1 a0 -> e1"}}},
        AddressCase{"ReadNoReply",
                    kRead,
                    u"A0",
                    true,
                    FaultyBoard(CommandFault::NoReply, {0xA1}),
                    {kReadAddressFailed, kTxFailed, {"cmd a1 a1 -> -"}}},
        AddressCase{"WriteEcho",
                    kWrite,
                    u"A0",
                    true,
                    FaultyBoard(CommandFault::Echo, {0xA1}),
                    {kWriteAddressFailed, kTxFailed, {"cmd a1 a0 -> a1 a0"}}},
        AddressCase{"WriteNoAdapter",
                    kWrite,
                    u"A0",
                    false,
                    NoAdapter(),
                    {kWriteAddressFailed, kTxFailed, {}}},
        AddressCase{
            "ReadNoAdapter", kRead, u"A0", false, NoAdapter(), {kReadAddressFailed, kTxFailed, {}}},
        AddressCase{"OddNoAdapterStillOnlyTheBox",
                    kWrite,
                    u"a1",
                    false,
                    NoAdapter(),
                    {std::nullopt, kAddressOdd, {}}}),
    vorn::test::CaseName());

// ---- The two Write Byte(s) buttons ----

// What is on the bus before the click; the value is the number of commands it takes.
enum class BusSetup {
    Idle = 0,
    Start = 1,            // a start: the first byte written is an address
    EepromAddressed = 3,  // start, the EEPROM's address and its word address: data is taken
};

struct DataCase {
    const char* name;
    bool second;  // Write Byte(s) beside the second data field
    const char16_t* data;
    BusSetup setup;
    std::optional<sim::SimConfig> board;
    Outcome outcome;
};

class WriteBytesTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(WriteBytesTest, SendsEveryByteFirstToLast) {
    const DataCase& c = GetParam();
    DialogHarness harness(c.board);
    if (c.setup != BusSetup::Idle) {
        ASSERT_TRUE(harness.Adapter().SendStart());
    }
    if (c.setup == BusSetup::EepromAddressed) {
        ASSERT_TRUE(harness.Adapter().WriteByte(0xA0));
        ASSERT_TRUE(harness.Adapter().WriteByte(0x00));
    }
    harness.TakeCommands(static_cast<std::size_t>(c.setup));
    // The other field holds bytes too: they must not go out.
    const char* field = c.second ? "IDC_WRITE_DATA2" : "IDC_WRITE_DATA1";
    const char* other = c.second ? "IDC_WRITE_DATA1" : "IDC_WRITE_DATA2";
    harness.SetText(field, QString::fromUtf16(c.data));
    harness.SetText(other, QStringLiteral("EE"));
    harness.SetText("IDC_STATUS", kPreviousStatus);
    harness.Click(c.second ? "IDC_WRITE_BYTES2" : "IDC_WRITE_BYTES1");
    ExpectOutcome(harness, c.outcome);
}

Commands Writes(std::initializer_list<const char*> lines) {
    Commands commands;
    for (const char* line : lines) {
        commands.push_back(std::string("cmd a1 ") + line);
    }
    return commands;
}

const QString kWriteData = QStringLiteral("Write Data");
const QString kWriteDataFailed = QStringLiteral("Write Data Failed");
const BoxTexts kDataInvalid{{QStringLiteral("Write Data Invalid"), kTestAppName}};

INSTANTIATE_TEST_SUITE_P(
    Data, WriteBytesTest,
    ::testing::Values(
        DataCase{"EightPairs",
                 false,
                 u"0102030405060708",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {kWriteData,
                  {},
                  Writes({"01 -> b1", "02 -> b1", "03 -> b1", "04 -> b1", "05 -> b1", "06 -> b1",
                          "07 -> b1", "08 -> b1"})}},
        DataCase{"NinePairsSendEight",
                 true,
                 u"010203040506070809",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {kWriteData,
                  {},
                  Writes({"01 -> b1", "02 -> b1", "03 -> b1", "04 -> b1", "05 -> b1", "06 -> b1",
                          "07 -> b1", "08 -> b1"})}},
        DataCase{"MixedCase",
                 true,
                 u"aBcD",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {kWriteData, {}, Writes({"ab -> b1", "cd -> b1"})}},
        DataCase{"BlankSendsNothing",
                 false,
                 u"12 34",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {std::nullopt, kDataInvalid, {}}},
        DataCase{"OddLengthSendsNothing",
                 true,
                 u"123",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {std::nullopt, kDataInvalid, {}}},
        DataCase{"EmptyDoesNothing",
                 false,
                 u"",
                 BusSetup::EepromAddressed,
                 sim::SimConfig{},
                 {std::nullopt, {}, {}}},
        // The EEPROM's read address, then two writes it cannot take while it is sending.
        DataCase{"LaterBytesFailTheStatusTellsTheLast",
                 false,
                 u"A10001",
                 BusSetup::Start,
                 sim::SimConfig{},
                 {kWriteDataFailed,
                  {{kDataTx, kError}, {kDataTx, kError}},
                  Writes({"a1 -> b1", "00 -> e1", "01 -> e1"})}},
        // Writes 1 and 2 address the EEPROM; the second data byte gets no reply.
        DataCase{
            "SecondOfThreeFailsTheThirdStillGoes",
            true,
            u"112233",
            BusSetup::EepromAddressed,
            FaultyBoardAt(CommandFault::NoReply, {0xA1}, 4),
            // The third byte went well, but the line must not read as if all had.
            {kWriteDataFailed, {{kDataTx, kError}}, Writes({"11 -> b1", "22 -> -", "33 -> b1"})}},
        DataCase{"EveryByteFailsEveryByteSent",
                 false,
                 u"1234ab",
                 BusSetup::Idle,
                 FaultyBoard(CommandFault::NoReply, {0xA1}),
                 {kWriteDataFailed,
                  {{kDataTx, kError}, {kDataTx, kError}, {kDataTx, kError}},
                  Writes({"12 -> -", "34 -> -", "ab -> -"})}},
        DataCase{"NoAdapter",
                 true,
                 u"a0b0",
                 BusSetup::Idle,
                 NoAdapter(),
                 {kWriteDataFailed, {{kDataTx, kError}, {kDataTx, kError}}, {}}}),
    vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
