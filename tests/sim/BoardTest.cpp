// The board's replies to commands, with and without a configured fault.
#include "sim/Board.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "sim/DeviceFactory.h"
#include "sim/TemperatureSensor.h"
#include "tests/sim/FakeClock.h"
#include "tests/sim/ReplyOf.h"
#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

using test::R;
using vorn::test::PrintTo;

// Drives a simulated board one command at a time and checks the reply bytes and the flags that
// come with them. A test changes m_config where the defaults do not suit it, then calls Build,
// which attaches the devices to the bus and puts the board on top. Send passes a command through
// Handle and keeps only the reply, so the tests that need the late or stopWhileSending flag call
// Handle themselves. Bus state carries over between commands, so their order within a test
// matters. Send dereferences m_board, which is empty until Build has run.
class BoardTest : public ::testing::Test {
  protected:
    void Build() {
        AttachDevices(m_bus, m_config, m_clock, std::tm{});
        m_board.emplace(m_bus, m_config);
    }
    Reply Send(std::uint8_t code, std::uint8_t argument) {
        return m_board->Handle(code, argument).reply;
    }

    SimConfig m_config;
    test::FakeClock m_clock;
    Bus m_bus;
    // Declared last, so it is destroyed first, while the bus and configuration it was built from
    // still exist.
    std::optional<Board> m_board;
};

// One whole transaction: 0x90 addresses the sensor for writing, and after the repeated start 0x91,
// the same address with the read bit, turns it to sending. A read replies with the data byte
// before its status, so 25.0 °C arrives as 0x19 (25) and then 0x00. The argument 0x00 on the
// second read is the NACK that makes the device let go.
TEST_F(BoardTest, AnswersEachCommandWithItsStatus) {
    Build();
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
    EXPECT_EQ(Send(kCmdWrite, 0x90), R({0xB1})) << "sensor present";
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0})) << "repeated start";
    EXPECT_EQ(Send(kCmdWrite, 0x91), R({0xB1}));
    EXPECT_EQ(Send(kCmdRead, kReadAck), R({0x19, 0xB2}));  // 25.0 °C
    EXPECT_EQ(Send(kCmdRead, 0x00), R({0x00, 0xB2}));
    EXPECT_EQ(Send(kCmdRead, 0x00), R({kReleasedBus, 0xB2})) << "nobody drives after the NACK";
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB3}));
    EXPECT_EQ(Send(kCmdReset, 0), R({0xB4}));
}

TEST_F(BoardTest, NacksAbsentAddressesAndAnEmptyBus) {
    m_config.devices.clear();
    Build();
    // The start makes the next byte count as an address, and the stop closes the attempt so that
    // each address is tried on its own.
    for (const std::uint8_t address : std::initializer_list<std::uint8_t>{0xA0, 0xD0, 0x90, 0x00}) {
        Send(kCmdStart, 0);
        EXPECT_EQ(Send(kCmdWrite, address), R({kStatusNack})) << int{address};
        Send(kCmdStop, 0);
    }
}

// 0xB0 is itself the status of a successful start, but as a command code it is as unknown as the
// rest. The reply is the status alone, without a data byte.
TEST_F(BoardTest, UnknownCodesGetTheUnknownStatus) {
    Build();
    for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0x00, 0xA5, 0xB0, 0xFF}) {
        EXPECT_EQ(Send(code, 0), R({kStatusUnknownCommand})) << int{code};
    }
}

struct FaultCase {
    const char* name;
    CommandFault fault;
    std::uint8_t code;
    std::uint8_t argument;
    // The reply of a freshly built board to this single command, with no start before it. That is
    // why the read case carries kReleasedBus as its data, and why its fault changes only the
    // status, from 0xB2 to 0xB3.
    Reply expected;
    bool late;
};

class BoardFaultTest : public BoardTest, public ::testing::WithParamInterface<FaultCase> {};

// faultCodes is left alone here, and the fault then hits start, write, read and stop alike. A late
// answer keeps its normal bytes; only the flag differs.
TEST_P(BoardFaultTest, ShapesTheReply) {
    const FaultCase& c = GetParam();
    m_config.commandFault = c.fault;
    Build();
    const Answer answer = m_board->Handle(c.code, c.argument);
    EXPECT_EQ(answer.reply, c.expected);
    EXPECT_EQ(answer.late, c.late);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoardFaultTest,
    ::testing::Values(FaultCase{"NoReply", CommandFault::NoReply, kCmdStart, 0, R({}), false},
                      FaultCase{"WrongStatus", CommandFault::WrongStatus, kCmdStart, 0, R({0xB1}),
                                false},
                      FaultCase{"WrongStatusRead", CommandFault::WrongStatus, kCmdRead, 0,
                                R({kReleasedBus, 0xB3}), false},
                      FaultCase{"WrongStatusOnNack", CommandFault::WrongStatus, kCmdWrite, 0x10,
                                R({0xB0}), false},
                      FaultCase{"Echo", CommandFault::Echo, kCmdRead, 0x01, R({0xA2, 0x01}), false},
                      FaultCase{"Late", CommandFault::Late, kCmdStop, 0, R({0xB3}), true}),
    vorn::test::CaseName());

TEST_F(BoardTest, FaultLimitedToSomeCodesLeavesTheOthersAlone) {
    m_config.commandFault = CommandFault::WrongStatus;
    m_config.faultCodes = {kCmdStop};
    Build();
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
    EXPECT_EQ(Send(kCmdWrite, 0xA0), R({0xB1}));
    // A wrong status is still a plausible one: the stop's 0xB3 becomes 0xB2, which normally ends a
    // read.
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB2}));
}

// Numbers in faultAt start at 1 and run over the commands listed in faultCodes, across
// transactions. The writes here are numbered 1 to 4 and the second and third go unanswered. The
// last two follow a stop without a new start, so the NACK of the fourth is the bus's genuine
// answer and not a fault.
TEST_F(BoardTest, NumberedFaultsCountOnlyTheCommandsTheyAreFor) {
    m_config.commandFault = CommandFault::NoReply;
    m_config.faultCodes = {kCmdWrite};
    m_config.faultAt = {2, 3};
    Build();
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));     // not a write: not counted
    EXPECT_EQ(Send(kCmdWrite, 0xA0), R({0xB1}));  // first write
    EXPECT_EQ(Send(kCmdWrite, 0x00), R({}));      // second
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB3}));
    EXPECT_EQ(Send(kCmdWrite, 0xA0), R({}));             // third
    EXPECT_EQ(Send(kCmdWrite, 0x00), R({kStatusNack}));  // fourth: answered again
}

// With no codes given, the start is number 1 and the stop number 2, so the stop gets the wrong
// status and the next start is normal again.
TEST_F(BoardTest, NumberedFaultsWithoutCodesCountEveryCommand) {
    m_config.commandFault = CommandFault::WrongStatus;
    m_config.faultAt = {2};
    Build();
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB2}));
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
}

// The three writes get no reply, yet they must still reach the sensor: address, register pointer,
// then the value 0x42. Reading the register back through a repeated start proves it, since reads
// are not in faultCodes and are answered as usual.
TEST_F(BoardTest, BusWorkIsDoneEvenWhenTheReplyIsLost) {
    m_config.commandFault = CommandFault::NoReply;
    m_config.faultCodes = {kCmdWrite};
    Build();
    Send(kCmdStart, 0);
    Send(kCmdWrite, 0x90);
    Send(kCmdWrite, kSensorConfiguration);
    Send(kCmdWrite, 0x42);
    Send(kCmdStart, 0);
    Send(kCmdWrite, 0x91);
    EXPECT_EQ(Send(kCmdRead, 0), R({0x42, 0xB2}));
}

// A bus transaction as (code, argument) commands, the last of them a stop.
struct StopCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> commands;
    // True if the device was still driving the data line when the stop came: it had acknowledged
    // its read address, and the master had not yet ended the reading with a NACK.
    bool whileSending;
};

// 0xA1 is the read address of the device at 0xA0, while 0xA3 belongs to no device, so nobody
// starts sending after it. The cases cover each way into a stop: device sending, address refused,
// read ended by a NACK, and plain write.
const StopCase kStopCases[] = {
    {"AfterAnAcknowledgedRead",
     {{kCmdStart, 0}, {kCmdWrite, 0xA1}, {kCmdRead, kReadAck}, {kCmdStop, 0}},
     true},
    {"AfterTheReadAddressAlone", {{kCmdStart, 0}, {kCmdWrite, 0xA1}, {kCmdStop, 0}}, true},
    {"AfterARefusedReadAddress", {{kCmdStart, 0}, {kCmdWrite, 0xA3}, {kCmdStop, 0}}, false},
    {"AfterANackedRead",
     {{kCmdStart, 0}, {kCmdWrite, 0xA1}, {kCmdRead, kReadAck}, {kCmdRead, 0}, {kCmdStop, 0}},
     false},
    {"AfterAWrite", {{kCmdStart, 0}, {kCmdWrite, 0xA0}, {kCmdWrite, 0x00}, {kCmdStop, 0}}, false},
};

class BoardStopTest : public BoardTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(BoardStopTest, TellsAStopWhileTheDeviceStillSendsAndHoldsTheLineUntilAReset) {
    Build();
    Answer last;
    for (const auto& [code, argument] : GetParam().commands) {
        // Overwritten on each pass, so after the loop it holds the answer to the stop.
        last = m_board->Handle(code, argument);
    }
    // The stop's status is 0xB3 in either case; only the flag and the next start reveal a held
    // line.
    EXPECT_EQ(last.reply, R({0xB3}));
    EXPECT_EQ(last.stopWhileSending, GetParam().whileSending);
    if (!GetParam().whileSending) {
        EXPECT_EQ(Send(kCmdStart, 0), R({0xB0})) << "a stop after the device let go frees the bus";
        return;
    }
    EXPECT_EQ(Send(kCmdStart, 0), R({kStatusBusHeld})) << "the device still drives the line";
    EXPECT_EQ(Send(kCmdStart, 0), R({kStatusBusHeld})) << "until a reset";
    EXPECT_EQ(Send(kCmdReset, 0), R({0xB4}));
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
    EXPECT_EQ(Send(kCmdWrite, 0xA1), R({0xB1})) << "the reset freed the device";
}

INSTANTIATE_TEST_SUITE_P(Stops, BoardStopTest, ::testing::ValuesIn(kStopCases),
                         vorn::test::CaseName());

// A start needs the line free just as a stop does. The refused start and the stop after it both
// leave the device sending, and only the reset ends that.
TEST_F(BoardTest, ARepeatedStartWhileTheDeviceSendsFindsTheLineHeld) {
    Build();
    Send(kCmdStart, 0);
    Send(kCmdWrite, 0xA1);
    Send(kCmdRead, kReadAck);
    EXPECT_EQ(Send(kCmdStart, 0), R({kStatusBusHeld}));
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB3}));
    EXPECT_EQ(Send(kCmdStart, 0), R({kStatusBusHeld})) << "the stop did not free it either";
    EXPECT_EQ(Send(kCmdReset, 0), R({0xB4}));
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0}));
}

// stuckBus takes effect once a device has begun to send, so the first start still succeeds. The
// reset reports its normal 0xB4 although the line stays held; the failure shows only in the start
// that follows.
TEST_F(BoardTest, StuckBusKeepsTheLineHeldThroughAReset) {
    m_config.stuckBus = true;
    Build();
    EXPECT_EQ(Send(kCmdStart, 0), R({0xB0})) << "a free bus starts";
    Send(kCmdWrite, 0xA1);
    Send(kCmdRead, kReadAck);
    EXPECT_EQ(Send(kCmdStop, 0), R({0xB3}));
    EXPECT_EQ(Send(kCmdReset, 0), R({0xB4}));
    EXPECT_EQ(Send(kCmdStart, 0), R({kStatusBusHeld})) << "no reset frees this device";
}

}  // namespace
}  // namespace vorn::sim
