// The two Write Byte(s) buttons against virtual boards and without an adapter: what the operator
// sees and what reached the board.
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
