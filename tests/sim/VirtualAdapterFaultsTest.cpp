// The board on a real pseudo-terminal with its faults: wrong or missing replies, late ones, odd
// identifications, floods, and the disconnect.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "sim/VirtualAdapter.h"
#include "tests/sim/BoardOnWire.h"
#include "tests/sim/SimClient.h"
#include "tests/support/CaseName.h"
#include "tests/support/RunningSim.h"

namespace vorn::sim {
namespace {

using test::SimClient;
using vorn::test::PrintTo;
using vorn::test::RunningSim;
using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

using test::kIdent;
using test::kQuiet;
using test::WithFault;

struct WireFaultCase {
    const char* name;
    // Carries the fault and, where the case limits it, the command codes it applies to.
    SimConfig config;
    std::uint8_t code;
    // Everything the board may send for the command; empty means that it must stay silent.
    Bytes expected;
    const char* logLine;
};

class WireFaultTest : public ::testing::TestWithParam<WireFaultCase> {};

// Asks for two bytes even where one is expected, so that a stray second byte fails the comparison.
// With fewer bytes the read runs until kQuiet has passed.
TEST_P(WireFaultTest, ReplyOnTheWireAndInTheLog) {
    const WireFaultCase& c = GetParam();
    RunningSim sim(c.config);
    SimClient client(sim.SlavePath());
    // Identified first, and fatally, since a board that does not answer the pulse would make the
    // command's result meaningless.
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(client.Command(c.code, 0, 2, kQuiet), c.expected);
    EXPECT_TRUE(sim.WaitForLog(c.logLine));
}

// A wrong status is another command's success code, not an error code: start gets b1 in place of
// b0, and stop gets b2 in place of b3. Echo returns both bytes of the command. With the fault
// limited to stop, the same configuration is tried with start, which must stay right, and with
// stop, which must not. The last case has no fault at all: 0x55 is no command, and ee is the
// board's regular answer to it.
INSTANTIATE_TEST_SUITE_P(
    Faults, WireFaultTest,
    ::testing::Values(
        WireFaultCase{"NoReply", WithFault(CommandFault::NoReply), kCmdStart, {}, "cmd a0 00 -> -"},
        WireFaultCase{"WrongStatus",
                      WithFault(CommandFault::WrongStatus),
                      kCmdStart,
                      {0xB1},
                      "cmd a0 00 -> b1"},
        WireFaultCase{
            "Echo", WithFault(CommandFault::Echo), kCmdStop, {0xA3, 0x00}, "cmd a3 00 -> a3 00"},
        WireFaultCase{"OnlyOnStopLeavesStart",
                      WithFault(CommandFault::WrongStatus, {kCmdStop}),
                      kCmdStart,
                      {0xB0},
                      "cmd a0 00 -> b0"},
        WireFaultCase{"OnlyOnStopHitsStop",
                      WithFault(CommandFault::WrongStatus, {kCmdStop}),
                      kCmdStop,
                      {0xB2},
                      "cmd a3 00 -> b2"},
        WireFaultCase{
            "UnknownCode", SimConfig{}, 0x55, {kStatusUnknownCommand}, "cmd 55 00 -> ee"}),
    vorn::test::CaseName());

TEST(VirtualAdapterTest, LateReplyComesAfterTheProgramGaveUp) {
    RunningSim sim(WithFault(CommandFault::Late));
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    // Taken before the command goes out, so the time measured below can't be shorter than the
    // board's own delay.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.Command(kCmdStart, 0, 1, kQuiet).empty()) << "not within 100 ms";
    // Read, not Command: a second Command would purge first and might throw away the late byte it
    // is meant to find.
    EXPECT_EQ(client.Read(1, std::chrono::seconds(2)), Bytes{0xB0});
    EXPECT_GE(std::chrono::steady_clock::now() - sent, kDefaultLateReply);
    EXPECT_TRUE(sim.WaitForLog("cmd a0 00 -> b0 (late)"));
}

struct IdentCase {
    const char* name;
    IdentFault fault;
    // Empty leaves the configuration's own identification in place.
    std::string text;
    Bytes expected;
    const char* logLine;
};

class IdentFaultTest : public ::testing::TestWithParam<IdentCase> {};

// Goes through the steps of Identify by hand, because Identify stops at 19 bytes and would hide
// the end of the 25 that the TooLong case sends.
TEST_P(IdentFaultTest, AnswersThePulse) {
    const IdentCase& c = GetParam();
    SimConfig config;
    config.identFault = c.fault;
    if (!c.text.empty()) {
        config.ident.assign(c.text.begin(), c.text.end());
    }
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    std::this_thread::sleep_for(test::kSettleAfterOpen);
    client.Purge();
    client.PulseDtr();
    // Reads more than the program would, to see everything the board sends.
    constexpr std::size_t kMore = 64;
    // No case sends as many as 64 bytes, so the read lasts its full 300 ms and bytes beyond the
    // expected ones are seen too.
    EXPECT_EQ(client.Read(kMore, milliseconds(300)), c.expected);
    EXPECT_TRUE(sim.WaitForLog(c.logLine));
    EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3}) << "commands are served all the same";
}

// Silent and ZeroByte differ on the wire, nothing against one 00, and in the log. A custom text
// goes out as it is, with no padding or end mark: AB is the two bytes 41 42. TooLong appends 23
// dashes to the same text.
INSTANTIATE_TEST_SUITE_P(
    Idents, IdentFaultTest,
    ::testing::Values(
        IdentCase{"Silent", IdentFault::Silent, "", {}, "ident -"},
        IdentCase{"ZeroByte", IdentFault::ZeroByte, "", {0x00}, "ident 00"},
        IdentCase{"Custom", IdentFault::None, "AB", {'A', 'B'}, "ident 41 42"},
        IdentCase{
            "TooLong",
            IdentFault::TooLong,
            "AB",
            {'A', 'B', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-',
             '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-', '-'},
            "ident 41 42 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d 2d"}),
    vorn::test::CaseName());

TEST(VirtualAdapterTest, DisconnectsWhenTheCommandAfterTheLastAnsweredOneArrives) {
    SimConfig config;
    // Counts answered commands; the identification is not one of them.
    config.disconnectAfter = 2;
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(client.Command(kCmdStart, 0, 1), Bytes{0xB0});
    EXPECT_EQ(client.Command(kCmdStop, 0, 1), Bytes{0xB3});
    // Both allowed replies are out, but the line has to stay up until another command comes.
    EXPECT_FALSE(client.HungUp(milliseconds(20)));
    client.Purge();
    // Send, since no reply will come for Command to read.
    client.Send(kCmdStart, 0);
    EXPECT_TRUE(client.HungUp(std::chrono::seconds(2)));
    EXPECT_TRUE(sim.WaitForLog("disconnect"));
    const auto lines = sim.LogLines();
    // The command that sets off the disconnect is not logged as a command, so two such lines
    // remain.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("cmd "); }),
              2);
}

// What stands in the input once the board has finished sending, up to a burst and a bit.
Bytes Drain(SimClient& client, std::size_t burst) {
    // The extra byte makes room for a one-byte reply in front of a full burst, or exposes a burst
    // that is one too long. When less arrives, the read ends once kQuiet has passed.
    return client.Read(burst + 1, kQuiet);
}

TEST(VirtualAdapterTest, FloodFollowsTheIdentificationAndEveryReplyButNeverReplacesOne) {
    constexpr std::size_t kBurst = kMaxFloodBytes;
    // The missing reply is limited to stop, so one board shows both a start with its burst and a
    // stop without.
    SimConfig config = WithFault(CommandFault::NoReply, {kCmdStop});
    config.floodBytes = kBurst;
    RunningSim sim(config);
    SimClient client(sim.SlavePath());
    // The identification is exactly the 19 bytes that Identify reads, so the burst behind it is
    // left whole for the Drain below.
    ASSERT_EQ(client.Identify(), kIdent);
    EXPECT_EQ(Drain(client, kBurst).size(), kBurst) << "a burst behind the identification";

    // The reply comes first, the burst right behind it in the same write.
    client.Purge();
    // Sent without Command, so that reply and burst are read together and their order can be
    // checked.
    client.Send(kCmdStart, 0);
    const Bytes answered = Drain(client, kBurst);
    // Fatal, because front() and begin() + 1 below need at least one byte.
    ASSERT_EQ(answered.size(), 1 + kBurst);
    EXPECT_EQ(answered.front(), 0xB0);
    // Salted with success codes, so that stale input taken for a reply would look like success.
    const auto salted = std::count_if(answered.begin() + 1, answered.end(), [](std::uint8_t b) {
        // The range holds the five success codes b0 to b4. Evenly spread bytes would fall into it
        // about 2 times in 100, far below the third asked for here.
        return b >= SuccessCode(kCmdStart) && b <= SuccessCode(kCmdReset);
    });
    EXPECT_GT(salted, static_cast<std::ptrdiff_t>(kBurst / 3));
    // A command the board does not answer gets no burst either: it would stand in for the reply.
    client.Purge();
    client.Send(kCmdStop, 0);
    EXPECT_TRUE(Drain(client, kBurst).empty());
    // Each burst is new.
    client.Purge();
    client.Send(kCmdStart, 0);
    const Bytes again = Drain(client, kBurst);
    ASSERT_EQ(again.size(), 1 + kBurst);
    // Both start with the same reply, so a difference can come from the bursts alone.
    EXPECT_NE(again, answered);
}

}  // namespace
}  // namespace vorn::sim
