// I2C_RDWR against a board that misbehaves: a NACK and a silence at each position with the
// kernel's fault code, an interruption, a board that vanishes.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/i2cdev/BoardClient.h"
#include "tests/i2cdev/RdwrMessages.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;

// A board that misbehaves at one command: what the caller is told and what the wire shows.
struct FaultCase {
    const char* name;
    sim::CommandFault fault;
    std::uint8_t code;  // the command the fault hits
    unsigned at;        // its n-th
    std::vector<Msg> messages;
    int error;
    std::string wire;
};

class RdwrFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(RdwrFaults, GiveTheKernelsFaultCodeAndReleaseTheBus) {
    const FaultCase& c = GetParam();
    sim::SimConfig config = WithTenBitClock();
    config.commandFault = c.fault;
    config.faultCodes = {c.code};
    config.faultAt = {c.at};
    BoardClient board(config);
    const Outcome outcome = Transfer(board.OpenClient(), c.messages);
    EXPECT_EQ(outcome.result, -c.error) << outcome.why;
    EXPECT_EQ(board.Wire(), c.wire);
    EXPECT_FALSE(outcome.why.empty());
}

constexpr auto kNack = sim::CommandFault::WrongStatus;  // a full reply, NACK status
constexpr auto kSilent = sim::CommandFault::NoReply;
constexpr std::uint8_t kWrite = 0xA1;
constexpr std::uint8_t kRead = 0xA2;
constexpr std::uint8_t kStart = 0xA0;

const FaultCase kFaults[] = {
    {"AddressNackIsNoSuchDevice", kNack, kWrite, 1, {Wr(kRtc, {kRam, 1})}, ENXIO, "S Wd0 P"},
    {"FirstDataNackIsRemoteIo", kNack, kWrite, 2, {Wr(kRtc, {kRam, 1})}, EREMOTEIO, "S Wd0 W08 P"},
    {"LastDataNackIsRemoteIo",
     kNack,
     kWrite,
     3,
     {Wr(kRtc, {kRam, 1})},
     EREMOTEIO,
     "S Wd0 W08 W01 P"},
    {"ReadAddressNackAfterRepeatedStart",
     kNack,
     kWrite,
     4,
     {Wr(kRtc, {kRam, 1}), Rd(kRtc, 2)},
     ENXIO,
     "S Wd0 W08 W01 S Wd1 P"},
    {"TenBitFirstByteNack",
     kNack,
     kWrite,
     1,
     {Wr(kTenBitRtc, {kRam}, I2C_M_TEN)},
     ENXIO,
     "S Wf4 P"},
    {"TenBitLowByteNack",
     kNack,
     kWrite,
     2,
     {Wr(kTenBitRtc, {kRam}, I2C_M_TEN)},
     ENXIO,
     "S Wf4 Wa5 P"},
    {"AbsentDevice", sim::CommandFault::None, 0, 0, {Wr(kNobody, {0})}, ENXIO, "S Wa2 P"},
    {"SilentWriteIsTimeout", kSilent, kWrite, 2, {Wr(kRtc, {kRam})}, ETIMEDOUT, "S Wd0 W08 P"},
    {"FailedStartIsIo", kNack, kStart, 1, {Wr(kRtc, {kRam})}, EIO, "S P"},
    // A read that ends early still lets the device go: one byte not acknowledged, then the stop.
    {"SilentReadMidwayEndsUnacknowledged",
     kSilent,
     kRead,
     2,
     {Wr(kRtc, {kRam}), Rd(kRtc, 3)},
     ETIMEDOUT,
     "S Wd0 W08 S Wd1 R+ R+ R- P"},
    {"WrongReadStatusIsIo",
     kNack,
     kRead,
     1,
     {Wr(kRtc, {kRam}), Rd(kRtc, 3)},
     EIO,
     "S Wd0 W08 S Wd1 R+ R- P"},
};
INSTANTIATE_TEST_SUITE_P(Faults, RdwrFaults, testing::ValuesIn(kFaults), test::CaseName());

TEST(Rdwr, AnInterruptionEndsTheReadUnacknowledgedAndTheReadsStayUntouched) {
    BoardClient board;
    board.FillRam({0x11, 0x22, 0x33, 0x44});
    int exchanges = 0;
    board.OpenClient().SetInterruptCheck([&exchanges] { return ++exchanges > 6; });
    const Outcome outcome = Transfer(board.OpenClient(), {Wr(kRtc, {kRam}), Rd(kRtc, 4, 0)});
    EXPECT_EQ(outcome.result, -EINTR);
    EXPECT_EQ(board.Wire(), "S Wd0 W08 S Wd1 R+ R- P");
    EXPECT_EQ(outcome.reads, (std::vector<Bytes>{Bytes(4)}));
}

TEST(Rdwr, AVanishedBoardIsIoAtOnceAndCloses) {
    sim::SimConfig config;
    config.disconnectAfter = 3;
    BoardClient board(config);
    const Outcome first = Transfer(board.OpenClient(), {Wr(kRtc, {kRam, 1, 2, 3})});
    EXPECT_EQ(first.result, -EIO);
    EXPECT_NE(first.why.find("gone"), std::string::npos) << first.why;
    const Outcome again = Transfer(board.OpenClient(), {Rd(kRtc, 1)});
    EXPECT_EQ(again.result, -EIO);
    board.OpenClient().Close();
    EXPECT_EQ(Transfer(board.OpenClient(), {Rd(kRtc, 1)}).result, -EBADF);
}

}  // namespace
}  // namespace vorn::i2cdev
