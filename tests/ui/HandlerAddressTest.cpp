// Write Addr Byte and Read Addr Byte against virtual boards and without an adapter: what the
// operator sees and what reached the board.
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

}  // namespace
}  // namespace vorn::ui::test
