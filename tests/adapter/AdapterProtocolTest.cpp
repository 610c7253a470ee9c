// The five bus commands on the wire and the judging of their replies, against virtual boards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "tests/adapter/AdapterOnBoard.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"

namespace vorn {
namespace {

using test::PrintTo;

using AdapterProtocolTest = test::AdapterOnBoard;

TEST_F(AdapterProtocolTest, EachOperationSendsItsCommandAndSucceedsOnItsStatus) {
    Start();
    struct Case {
        std::function<bool(CBusAdapter&)> operation;
        std::string wire;  // as the board logged it
    };
    std::uint8_t byte = 0;
    const Case cases[] = {
        {[](CBusAdapter& a) { return a.SendStart(); }, "cmd a0 00 -> b0"},
        {[](CBusAdapter& a) { return a.WriteByte(0xA0); }, "cmd a1 a0 -> b1"},  // EEPROM acks
        {[](CBusAdapter& a) { return a.WriteByte(0x00); }, "cmd a1 00 -> b1"},  // word address
        {[](CBusAdapter& a) { return a.WriteByte(0xFF); }, "cmd a1 ff -> b1"},  // data
        {[](CBusAdapter& a) { return a.SendStart(); }, "cmd a0 00 -> b0"},      // repeated
        {[](CBusAdapter& a) { return a.WriteByte(0xA1); }, "cmd a1 a1 -> b1"},
        {[&](CBusAdapter& a) { return a.ReadByte(byte, protocol::kAck); }, "cmd a2 01 -> ff b2"},
        {[&](CBusAdapter& a) { return a.ReadByte(byte, protocol::kNack); }, "cmd a2 00 -> ff b2"},
        {[](CBusAdapter& a) { return a.SendStop(); }, "cmd a3 00 -> b3"},
        {[](CBusAdapter& a) { return a.ResetBus(); }, "cmd a4 00 -> b4"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.operation(*m_adapter)) << c.wire;
    }
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        expected.push_back(c.wire);
    }
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(byte, 0xFF);
}

TEST_F(AdapterProtocolTest, AnAddressNobodyAcknowledgesFails) {
    Start();
    EXPECT_TRUE(m_adapter->SendStart());
    EXPECT_FALSE(m_adapter->WriteByte(0x42));
    EXPECT_EQ(m_adapter->LastExchange().received, 1);  // a reply came, with another status
}

TEST_F(AdapterProtocolTest, ReadGivesTheDataByteOnlyWithTheReadStatusBehindIt) {
    Start();
    // Put 5A and B2 into the EEPROM at 00 and 01, then read them back.
    for (const std::uint8_t b : std::initializer_list<std::uint8_t>{0xA0, 0x00, 0x5A, 0xB2}) {
        if (b == 0xA0) {
            ASSERT_TRUE(m_adapter->SendStart());
        }
        ASSERT_TRUE(m_adapter->WriteByte(b));
    }
    ASSERT_TRUE(m_adapter->SendStop());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the write cycle
    ASSERT_TRUE(m_adapter->SendStart());
    ASSERT_TRUE(m_adapter->WriteByte(0xA0));
    ASSERT_TRUE(m_adapter->WriteByte(0x00));
    ASSERT_TRUE(m_adapter->SendStart());
    ASSERT_TRUE(m_adapter->WriteByte(0xA1));

    std::uint8_t byte = 0;
    EXPECT_TRUE(m_adapter->ReadByte(byte, protocol::kAck));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_TRUE(m_adapter->ReadByte(byte, protocol::kNack));  // B2 then B2
    EXPECT_EQ(byte, 0xB2);
}

// Read replies that are not the data byte with the read status behind it.
struct BadReadCase {
    const char* name;
    sim::Reply reply;
    std::uint8_t byteStored;  // what the place for the byte read holds afterwards
};

const BadReadCase kBadReads[] = {
    {"StatusBeforeData", {{0xB2, 0x5A}, 2}, 0xB2},
    {"DataWithoutStatus", {{0x5A}, 1}, 0x5A},
};

class BadReadReplyTest : public AdapterProtocolTest,
                         public testing::WithParamInterface<BadReadCase> {};

TEST_P(BadReadReplyTest, FailsTheReadAlone) {
    const BadReadCase& c = GetParam();
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::FixedReply;
    config.fixedReply = c.reply;
    config.faultCodes = {protocol::kCmdRead};
    Start(config);
    std::uint8_t byte = 0;
    EXPECT_FALSE(m_adapter->ReadByte(byte, protocol::kAck));
    EXPECT_EQ(byte, c.byteStored);
    EXPECT_TRUE(m_adapter->SendStop());  // only the read is off
}

INSTANTIATE_TEST_SUITE_P(Replies, BadReadReplyTest, testing::ValuesIn(kBadReads), test::CaseName());

TEST_F(AdapterProtocolTest, ABoardThatDoesNotAnswerFailsEveryOperationWithinItsTimeOut) {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    Start(config);
    std::uint8_t byte = 0x77;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_adapter->ReadByte(byte, protocol::kAck));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(byte, protocol::kCmdRead);  // nothing came: the command byte is still in place
    EXPECT_EQ(m_adapter->LastExchange().received, 0);
    EXPECT_EQ(m_adapter->LastExchange().sysError, 0) << "a silent board is no gone device";
    EXPECT_GE(took, std::chrono::milliseconds(80));  // the port's time-out for two bytes
    EXPECT_LT(took, std::chrono::milliseconds(200));
    EXPECT_FALSE(m_adapter->SendStart());
    EXPECT_FALSE(m_adapter->WriteByte(0xA0));
    EXPECT_FALSE(m_adapter->SendStop());
    EXPECT_FALSE(m_adapter->ResetBus());
}

// Boards that answer every command with one byte, but not its status.
struct StatusFaultCase {
    const char* name;
    sim::CommandFault fault;
};

const StatusFaultCase kStatusFaults[] = {
    {"Echo", sim::CommandFault::Echo},
    {"WrongStatus", sim::CommandFault::WrongStatus},
};

class StatusFaultTest : public AdapterProtocolTest,
                        public testing::WithParamInterface<StatusFaultCase> {};

TEST_P(StatusFaultTest, FailsEveryOperation) {
    sim::SimConfig config;
    config.commandFault = GetParam().fault;
    Start(config);
    std::uint8_t byte = 0;
    EXPECT_FALSE(m_adapter->SendStart());
    EXPECT_FALSE(m_adapter->WriteByte(0xA0));
    EXPECT_FALSE(m_adapter->ReadByte(byte, protocol::kAck));
    EXPECT_FALSE(m_adapter->ReadByte(byte, protocol::kNack));
    EXPECT_FALSE(m_adapter->SendStop());
    EXPECT_FALSE(m_adapter->ResetBus());
    EXPECT_EQ(m_adapter->LastExchange().received, 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, StatusFaultTest, testing::ValuesIn(kStatusFaults),
                         test::CaseName());

TEST_F(AdapterProtocolTest, ALateReplyNeverCountsForTheNextCommand) {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::Late;
    config.faultCodes = {protocol::kCmdStart};
    Start(config);

    EXPECT_FALSE(m_adapter->SendStart());
    // Its B0 arrives after the time-out and waits in the input, looking like a good reply...
    ASSERT_TRUE(m_board->WaitForLog("cmd a0 00 -> b0 (late)"));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // ...but the next start purges it first and judges only its own (again late) reply.
    EXPECT_FALSE(m_adapter->SendStart());
    // Once the board has caught up, commands that are answered in time succeed again.
    ASSERT_TRUE(m_board->WaitForLog([this](const std::string&) { return Commands().size() == 2; }));
    EXPECT_TRUE(m_adapter->SendStop());
}

TEST_F(AdapterProtocolTest, ABoardThatVanishesFailsTheRestAtOnce) {
    sim::SimConfig config;
    config.disconnectAfter = 2;
    Start(config);
    EXPECT_TRUE(m_adapter->SendStart());
    EXPECT_TRUE(m_adapter->SendStop());
    EXPECT_FALSE(m_adapter->SendStart());
    ASSERT_TRUE(m_board->WaitForLog("disconnect"));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(m_adapter->SendStart());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(DeviceGoneText(m_adapter->LastExchange()),
              "the serial device is gone (Input/output error)");
}

}  // namespace
}  // namespace vorn
