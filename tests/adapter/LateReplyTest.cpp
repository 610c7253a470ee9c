// A reply that comes after its read has given up never counts for a later command, whatever its
// delay; the line settles after a doubt and costs nothing once replies come again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "adapter/BusAdapter.h"
#include "adapter/ExchangeSteps.h"
#include "tests/adapter/ScriptedBoard.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"

namespace vorn {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The port's read time-outs: 60 ms for a one-byte reply, 80 ms for a read's two bytes.
constexpr milliseconds kStatusTimeout{60};
constexpr milliseconds kReadTimeout{80};
constexpr int kPairsAfter = 8;
constexpr std::uint8_t kFirstTag = 0x10;

struct LateCase {
    const char* name;
    std::uint8_t lateCommand;  // the first command, whose reply comes late
    milliseconds delay;        // from the command's arrival; the board is busy meanwhile
};

using test::PrintTo;

class LateReply : public testing::TestWithParam<LateCase> {};

// Behind the late command come writes that the board never acknowledges and reads that carry a
// tag in place of the acknowledge flag, which the board answers as the data byte: a write that
// succeeds, or a read that succeeds with another tag, took a reply that was not its own.
TEST_P(LateReply, NoLaterCommandTakesItAndTheLineRecovers) {
    const LateCase& c = GetParam();
    test::ScriptedBoard board([&c](int number, std::uint8_t) {
        return number == 1 ? test::Answer{c.delay} : test::Answer{};
    });
    test::PortEnvironment ports;
    CBusAdapter adapter(board.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());

    std::uint8_t byte = 0;
    const bool first = c.lateCommand == protocol::kCmdRead ? adapter.ReadByte(byte, 0x01)
                                                           : adapter.WriteByte(0x42);
    EXPECT_FALSE(first) << "the reply came after the time-out";
    for (int i = 0; i < kPairsAfter; ++i) {
        EXPECT_FALSE(adapter.WriteByte(0x43)) << "write " << i << " took a late acknowledge";
        const auto tag = static_cast<std::uint8_t>(kFirstTag + i);
        if (adapter.ReadByte(byte, tag)) {
            EXPECT_EQ(byte, tag) << "read " << i << " took another command's reply";
        }
    }
    EXPECT_TRUE(adapter.LastExchange().succeeded) << "the line never recovered";
    EXPECT_FALSE(adapter.LastExchange().settled) << "a read after a good one waited";
}

INSTANTIATE_TEST_SUITE_P(
    Delays, LateReply,
    testing::Values(
        LateCase{"ReadJustAfterItsTimeOut", protocol::kCmdRead, kReadTimeout + milliseconds(10)},
        LateCase{"ReadAtTwiceItsTimeOut", protocol::kCmdRead, 2 * kReadTimeout},
        LateCase{"ReadAt200ms", protocol::kCmdRead, milliseconds(200)},
        LateCase{"ReadWithTheBoardBusyForSeveralReads", protocol::kCmdRead, milliseconds(500)},
        LateCase{"WriteJustAfterItsTimeOut", protocol::kCmdWrite,
                 kStatusTimeout + milliseconds(10)},
        LateCase{"WriteAtTwiceItsTimeOut", protocol::kCmdWrite, 2 * kStatusTimeout},
        LateCase{"WriteAt200ms", protocol::kCmdWrite, milliseconds(200)}),
    test::CaseName());

TEST(LineSettle, AfterAMissingReplyTheNextCommandWaitsForAQuietLineAndChecksBehindItsReply) {
    test::ScriptedBoard board(
        [](int number, std::uint8_t) { return test::Answer{.silent = number == 1}; });
    test::PortEnvironment ports;
    CBusAdapter adapter(board.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());

    std::uint8_t byte = 0;
    EXPECT_FALSE(adapter.ReadByte(byte, protocol::kAck));
    EXPECT_FALSE(adapter.LastExchange().settled);
    const auto start = steady_clock::now();
    EXPECT_TRUE(adapter.SendStart());
    const auto took = steady_clock::now() - start;
    EXPECT_TRUE(adapter.LastExchange().settled);
    // Quiet for the failed read's time-out, then one time-out of its own behind the reply.
    EXPECT_GE(took, kReadTimeout + kStatusTimeout);
    EXPECT_LT(took, milliseconds(1000));
    EXPECT_TRUE(adapter.SendStart());
    EXPECT_FALSE(adapter.LastExchange().settled);
}

TEST(LineSettle, ALineThatNeverFallsQuietHoldsTheNextCommandOnlySoLong) {
    // The start goes unanswered; once its read has given up, the line chatters on and on.
    test::ScriptedBoard board([](int number, std::uint8_t) {
        return number == 1
                   ? test::Answer{kStatusTimeout + milliseconds(20), true, std::chrono::seconds(4)}
                   : test::Answer{};
    });
    test::PortEnvironment ports;
    CBusAdapter adapter(board.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());

    EXPECT_FALSE(adapter.SendStart());
    const auto start = steady_clock::now();
    EXPECT_FALSE(adapter.SendStart());
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, kMaxSettle);
    EXPECT_LT(took, kMaxSettle + std::chrono::seconds(2));
}

// The observer hears of every exchange as LastExchange then holds it, and the late reply that the
// next command's settle discarded is counted there.
TEST(LineSettle, TheObserverHearsOfEveryExchangeAndOfTheLateReplyDiscardedFirst) {
    // The first write's reply comes half a time-out after its read gave up: within the next one's
    // settle, which waits a whole time-out for a quiet line.
    test::ScriptedBoard board([](int number, std::uint8_t) {
        return number == 1 ? test::Answer{kStatusTimeout + milliseconds(30)} : test::Answer{};
    });
    test::PortEnvironment ports;
    CBusAdapter adapter(board.SlavePath().c_str());
    ASSERT_TRUE(adapter.IsFound());
    std::vector<ExchangeRecord> heard;
    adapter.SetExchangeObserver(
        [&heard](const ExchangeRecord& record) { heard.push_back(record); });
    adapter.WriteByte(0x42);
    adapter.WriteByte(0x43);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].received, 0);
    EXPECT_EQ(heard[0].dropped, 0);
    EXPECT_EQ(heard[1].command[1], 0x43);
    EXPECT_TRUE(heard[1].settled);
    EXPECT_EQ(heard[1].dropped, 1) << "the first write's late reply, discarded";
    EXPECT_EQ(heard[1].received, adapter.LastExchange().received);
    EXPECT_EQ(heard[1].succeeded, adapter.LastExchange().succeeded);

    adapter.SetExchangeObserver({});
    adapter.WriteByte(0x44);
    EXPECT_EQ(heard.size(), 2u) << "an observer taken away hears nothing";
}

}  // namespace
}  // namespace vorn
