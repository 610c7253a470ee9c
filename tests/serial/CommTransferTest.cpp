// Timed transfers and purge against a pseudo-terminal peer: counts, untouched bytes, time-outs.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "serial/CommPort.h"
#include "serial/CommTimeouts.h"
#include "tests/support/CaseName.h"
#include "tests/support/PortEnvironment.h"
#include "tests/support/PtyPeer.h"

namespace vorn {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Buffers are filled with this before a read. No test here sends 0xEE from the peer, so a byte
// that still holds it was not written by the port.
constexpr std::uint8_t kUntouched = 0xEE;
constexpr milliseconds kPeerWait{500};
// "At once": far below any time-out of the port, yet generous for a loaded machine.
constexpr milliseconds kPromptly{30};

class CommTransferTest : public ::testing::Test {
  protected:
    // The fatal assertion here keeps the test body from running on a port that did not open.
    void SetUp() override { ASSERT_TRUE(m_port.CommOpenPort(m_peer.SlavePath())); }

    // Runs CommRead and tells how long it took.
    std::size_t TimedRead(std::int32_t n, std::uint8_t* buffer, milliseconds& took) {
        // The cast below cuts to whole milliseconds: a read of 59.9 ms counts as 59 and fails a
        // lower bound of 60, while one of 80.9 ms counts as 80 and still meets an upper bound of
        // 80.
        const auto start = Clock::now();
        const std::size_t count = m_port.CommRead({buffer, static_cast<std::size_t>(n)});
        took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        return count;
    }

    // Members are destroyed in reverse order, so the port goes first, while its peer and the
    // environment still exist.
    test::PortEnvironment m_environment;
    test::PtyPeer m_peer;
    CommPort m_port;
};

TEST_F(CommTransferTest, ReadOfOneByteWithNoAnswerEndsAtThePortTimeOut) {
    std::uint8_t buffer[1] = {kUntouched};
    milliseconds took{};
    EXPECT_EQ(TimedRead(1, buffer, took), 0u);
    EXPECT_GE(took, CommPortTimeout(1));  // 60 ms: never earlier
    EXPECT_LE(took, CommCallerWait(1));   // 80 ms: the caller's bound
    EXPECT_EQ(buffer[0], kUntouched);
    EXPECT_EQ(m_port.LastTransferError(), 0) << "silence is no device error";
}

// Each case sends fewer bytes than it asks for, so the read cannot complete and has to run into
// its time-out.
struct ShortAnswerCase {
    const char* name;
    std::int32_t asked;
    std::size_t sent;
};

const ShortAnswerCase kShortAnswers[] = {
    {"OneOfAReadReply", 2, 1},
    {"SevenOfTheIdentification", 19, 7},
};

class ShortAnswerTest : public CommTransferTest,
                        public testing::WithParamInterface<ShortAnswerCase> {};

TEST_P(ShortAnswerTest, EndsAtTheTimeOutWithTheBytesThatCame) {
    const ShortAnswerCase& c = GetParam();
    std::vector<std::uint8_t> reply;
    for (std::size_t i = 0; i < c.sent; ++i) {
        // Each byte gets its own value (0x30, 0x31, ...), so a swapped or repeated byte shows in
        // the comparison.
        reply.push_back(static_cast<std::uint8_t>(0x30 + i));
    }
    m_peer.Send(reply);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(c.asked), kUntouched);
    milliseconds took{};
    EXPECT_EQ(TimedRead(c.asked, buffer.data(), took), c.sent);
    // The time-out is worked out from the bytes asked for, not those that came: the case with 7 of
    // 19 must still wait as long as a read of 19.
    EXPECT_GE(took, CommPortTimeout(c.asked));
    EXPECT_LE(took, CommCallerWait(c.asked));
    // Checks the tail as well: with 2 asked and 1 sent, the buffer must be 0x30, 0xEE.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], i < c.sent ? reply[i] : kUntouched) << "byte " << i;
    }
}

using vorn::test::PrintTo;
INSTANTIATE_TEST_SUITE_P(Reads, ShortAnswerTest, testing::ValuesIn(kShortAnswers),
                         test::CaseName());

TEST_F(CommTransferTest, ReadEndsTheMomentTheLastByteIsIn) {
    m_peer.Send({0x5A, 0xB2});
    std::uint8_t buffer[2] = {};
    milliseconds took{};
    EXPECT_EQ(TimedRead(2, buffer, took), 2u);
    EXPECT_LT(took, kPromptly);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(buffer[1], 0xB2);

    // Bytes arriving one by one, with a pause shorter than the time-out, still make one read.
    std::jthread late([this] {
        // The sleep lets the main thread's 0x00 go first. The jthread joins when the test body
        // ends, so the fixture outlives its use here.
        std::this_thread::sleep_for(milliseconds(20));
        m_peer.Send({0x01});
    });
    m_peer.Send({0x00});
    EXPECT_EQ(TimedRead(2, buffer, took), 2u);
    EXPECT_LT(took, CommPortTimeout(2));
    EXPECT_EQ(buffer[1], 0x01);
}

TEST_F(CommTransferTest, WriteSendsAllBytes) {
    const std::uint8_t command[2] = {0xA1, 0xA0};
    EXPECT_TRUE(m_port.CommWrite(command));
    EXPECT_EQ(m_peer.Receive(2, kPeerWait), (std::vector<std::uint8_t>{0xA1, 0xA0}));
}

TEST_F(CommTransferTest, PurgeDropsWhatIsWaitingInTheInput) {
    m_peer.Send({0x11, 0x22, 0x33});
    std::this_thread::sleep_for(milliseconds(10));  // let the bytes reach the slave's queue
    EXPECT_TRUE(m_port.CommPurge());
    std::uint8_t buffer[1] = {kUntouched};
    // The count alone would also be 0 if the read had failed; the buffer check below adds that
    // nothing was stored.
    EXPECT_EQ(m_port.CommRead(buffer), 0u);
    EXPECT_EQ(buffer[0], kUntouched);
}

TEST_F(CommTransferTest, AClosedPortFailsEverythingAtOnce) {
    m_port.CommClosePort();
    const auto start = Clock::now();
    // Serves both as the command to write and as the target of the read, so its first byte must
    // still be 0xA0 at the end.
    std::uint8_t buffer[2] = {0xA0, 0x00};
    EXPECT_FALSE(m_port.CommWrite(buffer));
    EXPECT_EQ(m_port.CommRead(buffer), 0u);
    EXPECT_FALSE(m_port.CommPurge());
    EXPECT_FALSE(m_port.CommSetDtr(false));
    EXPECT_EQ(m_port.LastTransferError(), 0) << "no device was tried";
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(buffer[0], 0xA0);
}

TEST_F(CommTransferTest, VanishedPeerFailsFast) {
    m_peer.Vanish();
    const auto start = Clock::now();
    std::uint8_t buffer[19] = {};
    EXPECT_EQ(m_port.CommRead(buffer), 0u);
    // A count of 0 also means plain silence, where the error stays 0; EIO is what tells a lost
    // device apart.
    EXPECT_EQ(m_port.LastTransferError(), EIO);
    const std::uint8_t command[2] = {0xA0, 0x00};
    EXPECT_FALSE(m_port.CommWrite(command));
    EXPECT_EQ(m_port.LastTransferError(), EIO);
    EXPECT_LT(Clock::now() - start, kPromptly);
}

}  // namespace
}  // namespace vorn
