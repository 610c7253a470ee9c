// What a front end gets back from a transaction: the bytes read, and which step failed how.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/RunningSim.h"
#include "transaction/RegisterOps.h"
#include "transaction/StepWords.h"
#include "transaction/Transfer.h"

namespace vorn::transaction {
namespace {

using Bytes = std::vector<std::uint8_t>;
using vorn::test::PrintTo;

// On the wire the 7-bit address is shifted left by one with the read bit at the bottom, so 0x50
// shows in the board's log as a0 for a write and a1 for a read, and 0x51 as a3 for a read.
constexpr DeviceAddress kEeprom{0x50};
constexpr DeviceAddress kNobody{0x51};

Message Write(DeviceAddress address, Bytes data) {
    // Elements in braces are evaluated left to right, so the size is taken before the move empties
    // the vector. Function arguments in parentheses would not guarantee that order.
    return {false, address, data.size(), std::move(data)};
}

Message Read(DeviceAddress address, std::size_t length) {
    return {true, address, length, {}};
}

// The commands the board received since the last call.
std::vector<std::string> SentTo(vorn::test::RunningSim& sim) {
    std::vector<std::string> commands;
    for (const std::string& line : sim.LogLines()) {
        if (line.starts_with("cmd ")) {
            // Cuts the leading "cmd " and everything from the arrow on: "cmd a0 00 -> b0" becomes
            // "a0 00".
            commands.push_back(line.substr(4, line.find(" ->") - 4));
        }
    }
    sim.ClearLog();
    return commands;
}

// The simulator's board, opened directly by its path; every COMn points nowhere.
class Transaction : public testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the adapter needs the path of a
    // board that is already running, and is gone before that board is.
    vorn::test::PortEnvironment m_ports;
    vorn::test::RunningSim m_sim;
    CBusAdapter m_bus{m_sim.SlavePath().c_str()};

    std::vector<std::string> Sent() { return SentTo(m_sim); }
};

TEST_F(Transaction, TransferReturnsEveryReadAndNamesTheMessageThatFailed) {
    ASSERT_TRUE(m_bus.IsFound());
    BusTransaction write(m_bus);
    ASSERT_TRUE(Transfer(write, std::vector{Write(kEeprom, {0x20, 0xAB, 0xCD})}).ok);
    // The EEPROM's write cycle: its address is not acknowledged until the cycle is over, and
    // on a quick line many polls fit into it, so the wait is bounded by time alone.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool written = false;
    while (!written && std::chrono::steady_clock::now() < giveUp) {
        // A write without data sends just the address byte. Each poll gets a fresh transaction,
        // and a refused one is released so that its start has its stop before the next poll.
        BusTransaction probe(m_bus);
        written = Transfer(probe, std::vector{Write(kEeprom, {})}).ok;
        if (!written) {
            probe.Release();
        }
    }
    ASSERT_TRUE(written) << "the EEPROM never came back from its write cycle";

    BusTransaction bus(m_bus);
    // The first message sets the memory address, the second reads two bytes from there, and the
    // third addresses a device that is not on the bus. Messages count from zero, so the failed one
    // is 2, and the read that failed adds no entry to the reads.
    const std::vector messages{Write(kEeprom, {0x20}), Read(kEeprom, 2), Read(kNobody, 1)};
    const TransferResult result = Transfer(bus, messages);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reads, (std::vector<Bytes>{{0xAB, 0xCD}}));
    EXPECT_EQ(result.failedMessage, 2u);
    const StepFailure& failure = bus.Failure();
    EXPECT_EQ(failure.step, (Step{.kind = StepKind::AddressByte, .byte = 0xA3, .device = 0x51}));
    EXPECT_TRUE(failure.refused) << "a NACK, not silence";
    EXPECT_TRUE(failure.AtAddress());
    EXPECT_FALSE(bus.WasInterrupted());
    EXPECT_TRUE(bus.Release());
    EXPECT_EQ(Sent().back(), "a3 00") << "the release is a stop";
}

TEST_F(Transaction, RegisterReadNacksItsLastByteAndAWordIsLowByteFirst) {
    ASSERT_TRUE(m_bus.IsFound());
    BusTransaction write(m_bus);
    const auto word = WordToBytes(0x1234);
    EXPECT_EQ(word[0], 0x34);
    ASSERT_TRUE(WriteRegister(write, DeviceAddress{0x68}, 0x08, word));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"a0 00", "a1 d0", "a1 08", "a1 34", "a1 12",
                                                "a3 00"}));

    BusTransaction read(m_bus);
    Bytes bytes;
    ASSERT_TRUE(ReadRegister(read, DeviceAddress{0x68}, 0x08, kWordBytes, bytes));
    EXPECT_EQ(WordFromBytes(bytes[0], bytes[1]), 0x1234);
    // The second a0 is a repeated start, with no stop after the register number. The first byte is
    // read with ACK (01) and the last with NACK (00), which tells the device to end its sending
    // before the stop.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"a0 00", "a1 d0", "a1 08", "a0 00", "a1 d1",
                                                "a2 01", "a2 00", "a3 00"}));
}

TEST_F(Transaction, AnInterruptLetsThePointersWriteFinishAndStopsBeforeTheRead) {
    ASSERT_TRUE(m_bus.IsFound());
    int steps = 0;
    BusTransaction bus(m_bus, [&steps] { return ++steps > 2; });  // start and address go out
    Bytes bytes;
    EXPECT_FALSE(ReadRegister(bus, kEeprom, 0x00, 4, bytes));
    EXPECT_TRUE(bus.WasInterrupted());
    EXPECT_FALSE(bus.CutShort());
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(bus.Release());
    // The register pointer is the write message under way: it goes out whole, then the stop.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"a0 00", "a1 a0", "a1 00", "a3 00"}));
}

// A register read that ends before its last byte, and what its release sends.
struct EarlyEnd {
    const char* name;
    sim::SimConfig board;
    DeviceAddress device;
    // Without a register there is no pointer write, and the transaction opens with the read
    // address.
    std::optional<std::uint8_t> reg;
    std::size_t count;
    int stepsBeforeInterrupt;  // -1: never interrupted
    std::vector<std::string> sent;
};

// Just the first read command goes unanswered, so the a2 00 of the release still gets its reply.
sim::SimConfig FirstReadUnanswered() {
    sim::SimConfig config;
    config.commandFault = sim::CommandFault::NoReply;
    config.faultCodes = {0xA2};
    config.faultAt = {1};
    return config;
}

// Each list holds the whole exchange, release included. With a limit of 6 the four-byte read gets
// six commands out, the last being a2 01; the device was told to go on, so the release is a2 00
// and a3 00. In the one-byte read the sixth command is already a2 00, and only the stop is left.
const EarlyEnd kEarlyEnds[] = {
    {"InterruptedAfterAnAcknowledgedRead",
     {},
     kEeprom,
     0x00,
     4,
     6,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}},
    {"InterruptedOnceTheReadAddressWasAcknowledged",
     {},
     kEeprom,
     0x00,
     4,
     5,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00"}},
    {"AnAcknowledgedReadWithoutReply",
     FirstReadUnanswered(),
     kEeprom,
     std::nullopt,
     3,
     -1,
     {"a0 00", "a1 a1", "a2 01", "a2 00", "a3 00"}},
    {"InterruptedBeforeTheStopOfAReadEndedWithNack",
     {},
     kEeprom,
     0x00,
     1,
     6,
     {"a0 00", "a1 a0", "a1 00", "a0 00", "a1 a1", "a2 00", "a3 00"}},
    {"ReadAddressNotAcknowledged", {}, kNobody, std::nullopt, 2, -1, {"a0 00", "a1 a3", "a3 00"}},
};

class ReadEndingEarly : public testing::TestWithParam<EarlyEnd> {};

TEST_P(ReadEndingEarly, TheReleaseNacksOneMoreByteOnlyWhereTheDeviceMayStillSend) {
    const EarlyEnd& c = GetParam();
    vorn::test::PortEnvironment ports;
    vorn::test::RunningSim sim(c.board);
    CBusAdapter adapter(sim.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    int steps = 0;
    InterruptCheck interrupted;
    if (c.stepsBeforeInterrupt >= 0) {
        interrupted = [&steps, limit = c.stepsBeforeInterrupt] { return ++steps > limit; };
    }
    BusTransaction bus(adapter, interrupted);
    Bytes bytes;
    ASSERT_FALSE(ReadRegister(bus, c.device, c.reg, c.count, bytes));
    EXPECT_TRUE(bus.Release());
    // Copied before SentTo is called, because SentTo clears the board's log.
    const std::vector<std::string> log = sim.LogLines();
    EXPECT_EQ(SentTo(sim), c.sent);
    // A device that is still sending may hold the data line low, and then no stop can form; hence
    // the extra byte read with NACK.
    EXPECT_EQ(std::count(log.begin(), log.end(), "stop-while-sending"), 0)
        << "the board saw a stop while its device was sending";
}

INSTANTIATE_TEST_SUITE_P(Releases, ReadEndingEarly, testing::ValuesIn(kEarlyEnds),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::transaction
