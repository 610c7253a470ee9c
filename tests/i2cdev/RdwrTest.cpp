// I2C_RDWR and read()/write(): every message flag on the wire, the limits i2c-dev sets, a NACK
// and a silence at each position with its fault code, an interruption, a board that vanishes.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;
using Bytes = std::vector<std::uint8_t>;

struct Msg {
    std::uint16_t addr;
    std::uint16_t flags;
    Bytes data;  // what a write sends; a read's buffer, its size the length
};

Msg Wr(std::uint16_t addr, Bytes data, std::uint16_t flags = 0) {
    return {addr, flags, std::move(data)};
}

Msg Rd(std::uint16_t addr, std::size_t length, std::uint16_t flags = 0) {
    return {addr, static_cast<std::uint16_t>(flags | I2C_M_RD), Bytes(length)};
}

struct Outcome {
    int result;
    std::vector<Bytes> reads;  // each read message's buffer afterwards
    std::string why;
};

Outcome Transfer(Client& client, std::vector<Msg> messages) {
    std::vector<i2c_msg> kernel;
    for (Msg& message : messages) {
        kernel.push_back({message.addr, message.flags, static_cast<__u16>(message.data.size()),
                          message.data.data()});
    }
    i2c_rdwr_ioctl_data transfer{kernel.data(), static_cast<__u32>(kernel.size())};
    Outcome outcome;
    outcome.result =
        client.Ioctl(I2C_RDWR, reinterpret_cast<unsigned long>(&transfer), &outcome.why);
    for (const Msg& message : messages) {
        if ((message.flags & I2C_M_RD) != 0) {
            outcome.reads.push_back(message.data);
        }
    }
    return outcome;
}

struct FlagCase {
    const char* name;
    Bytes ram;
    std::vector<Msg> messages;
    std::string wire;
    std::vector<Bytes> reads;
};

class RdwrFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(RdwrFlags, GoOnTheWireAsTheKernelDefinesThem) {
    const FlagCase& c = GetParam();
    BoardClient board;
    board.FillRam(c.ram);
    const Outcome outcome = Transfer(board.OpenClient(), c.messages);
    EXPECT_EQ(outcome.result, static_cast<int>(c.messages.size())) << outcome.why;
    EXPECT_EQ(board.Wire(), c.wire);
    EXPECT_EQ(outcome.reads, c.reads);
}

Bytes Recv(std::uint8_t extra) {
    Bytes buffer(extra + I2C_SMBUS_BLOCK_MAX);
    buffer[0] = extra;
    return buffer;
}

Bytes Padded(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const FlagCase kFlags[] = {
    {"RepeatedStartBetweenOneStopAtTheEnd",
     {0x11, 0x22},
     {Wr(kRtc, {kRam}), Rd(kRtc, 2)},
     "S Wd0 W08 S Wd1 R+ R- P",
     {{0x11, 0x22}}},
    {"EveryReadsLastByteUnacknowledged",
     {0x11, 0x22, 0x33},
     {Wr(kRtc, {kRam}), Rd(kRtc, 1), Rd(kRtc, 2)},
     "S Wd0 W08 S Wd1 R- S Wd1 R+ R- P",
     {{0x11}, {0x22, 0x33}}},
    {"NoStartContinuesTheWrite",
     {},
     {Wr(kRtc, {kRam}), Wr(kRtc, {0x55}, I2C_M_NOSTART)},
     "S Wd0 W08 W55 P",
     {}},
    {"NoStartReadContinuesTheReadAcknowledged",
     {0x11, 0x22},
     {Wr(kRtc, {kRam}), Rd(kRtc, 1), Rd(kRtc, 1, I2C_M_NOSTART)},
     "S Wd0 W08 S Wd1 R+ R- P",
     {{0x11}, {0x22}}},
    {"StopEndsTheMessageAndAStartBeginsTheNext",
     {0x11},
     {Wr(kRtc, {kRam}, I2C_M_STOP), Rd(kRtc, 1)},
     "S Wd0 W08 P S Wd1 R- P",
     {{0x11}}},
    {"IgnoreNakGoesOnPastTheNack",
     {},
     {Wr(kNobody, {0x00, 0x01}, I2C_M_IGNORE_NAK)},
     "S Wa2 W00 W01 P",
     {}},
    {"NoReadAckLeavesEveryByteUnacknowledged",
     {0x11, 0x22},
     {Wr(kRtc, {kRam}), Rd(kRtc, 2, I2C_M_NO_RD_ACK)},
     "S Wd0 W08 S Wd1 R- R- P",
     {{0x11, 0xFF}}},  // not acknowledged, the clock let go of the line after its first byte
    {"RevDirAddrInvertsTheReadWriteBit", {}, {Rd(kRtc, 0, I2C_M_REV_DIR_ADDR)}, "S Wd0 P", {{}}},
    {"AReadOfNoBytesLetsTheDeviceGo", {}, {Rd(kRtc, 0)}, "S Wd1 R- P", {{}}},
    {"TenBitWriteThenReadAfterARepeatedStart",
     {},
     {Wr(kTenBitRtc, {kRam, 0x42}, I2C_M_TEN), Wr(kTenBitRtc, {kRam}, I2C_M_TEN),
      Rd(kTenBitRtc, 1, I2C_M_TEN)},
     "S Wf4 Wa5 W08 W42 S Wf4 Wa5 W08 S Wf5 R- P",
     {{0x42}}},
    {"RecvLenReadsTheCountAndItsBytes",
     {2, 0xAA, 0xBB},
     {Wr(kRtc, {kRam}), {kRtc, I2C_M_RD | I2C_M_RECV_LEN, Recv(1)}},
     "S Wd0 W08 S Wd1 R+ R+ R- P",
     {Padded({2, 0xAA, 0xBB}, 33)}},
    {"RecvLenWithRoomForAPec",
     {1, 0xAA, 0x77},
     {Wr(kRtc, {kRam}), {kRtc, I2C_M_RD | I2C_M_RECV_LEN, Recv(2)}},
     "S Wd0 W08 S Wd1 R+ R+ R- P",
     {Padded({1, 0xAA, 0x77}, 34)}},
};
INSTANTIATE_TEST_SUITE_P(Flags, RdwrFlags, testing::ValuesIn(kFlags), test::CaseName());

struct LimitCase {
    const char* name;
    std::vector<Msg> messages;
    int error;
};

class RdwrLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(RdwrLimits, AreRefusedBeforeAnythingIsSent) {
    BoardClient board;
    const Outcome outcome = Transfer(board.OpenClient(), GetParam().messages);
    EXPECT_EQ(outcome.result, -GetParam().error);
    EXPECT_EQ(board.Wire(), "");
}

const LimitCase kLimits[] = {
    {"NoMessages", {}, EINVAL},
    {"FortyThreeMessages", std::vector<Msg>(43, Wr(kRtc, {})), EINVAL},
    {"LongerThan8192", {Wr(kRtc, Bytes(8193))}, EINVAL},
    {"SevenBitAddressAbove7f", {Wr(0x80, {})}, EINVAL},
    {"TenBitAddressAbove3ff", {Wr(0x400, {}, I2C_M_TEN)}, EINVAL},
    {"RecvLenOnAWrite", {{kRtc, I2C_M_RECV_LEN, Recv(1)}}, EINVAL},
    {"RecvLenWithoutRoomForABlock", {{kRtc, I2C_M_RD | I2C_M_RECV_LEN, Bytes{1, 0, 0}}}, EINVAL},
    {"RecvLenCountingNothingBesides", {{kRtc, I2C_M_RD | I2C_M_RECV_LEN, Recv(0)}}, EINVAL},
};
INSTANTIATE_TEST_SUITE_P(Limits, RdwrLimits, testing::ValuesIn(kLimits), test::CaseName());

TEST(Rdwr, FortyTwoMessagesGoOutAsOneTransfer) {
    BoardClient board;
    const Outcome outcome = Transfer(board.OpenClient(), std::vector<Msg>(42, Wr(kRtc, {})));
    EXPECT_EQ(outcome.result, 42) << outcome.why;
    std::string wire = "S Wd0";
    for (int i = 1; i < 42; ++i) {
        wire += " S Wd0";
    }
    EXPECT_EQ(board.Wire(), wire + " P");
}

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

TEST(ReadWrite, AreOneMessageToTheSelectedAddress) {
    BoardClient board;
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    const Bytes out{kRam, 0x5A, 0x6B};
    EXPECT_EQ(client.Write(out.data(), out.size()), 3);
    EXPECT_EQ(client.Write(out.data(), 1), 1);
    EXPECT_EQ(board.Wire(), "S Wd0 W08 W5a W6b P S Wd0 W08 P");
    Bytes in(2);
    EXPECT_EQ(client.Read(in.data(), in.size()), 2);
    EXPECT_EQ(in, (Bytes{0x5A, 0x6B}));
    EXPECT_EQ(board.Wire(), "S Wd1 R+ R- P");

    ASSERT_EQ(client.Ioctl(I2C_TENBIT, 1), 0);
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kTenBitRtc), 0);
    EXPECT_EQ(client.Write(out.data(), 1), 1);
    EXPECT_EQ(client.Read(in.data(), 1), 1);
    EXPECT_EQ(board.Wire(), "S Wf4 Wa5 W08 P S Wf4 Wa5 S Wf5 R- P");

    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kNobody), 0);
    EXPECT_EQ(client.Read(in.data(), 1), -ENXIO);
}

TEST(Ioctl, AddressesFlagsAndRequestsAsI2cDevTakesThem) {
    BoardClient board;
    Client& client = board.OpenClient();
    unsigned long funcs = 0;
    EXPECT_EQ(client.Ioctl(I2C_FUNCS, reinterpret_cast<unsigned long>(&funcs)), 0);
    for (const unsigned long wanted : std::initializer_list<unsigned long>{
             I2C_FUNC_I2C, I2C_FUNC_10BIT_ADDR, I2C_FUNC_NOSTART, I2C_FUNC_PROTOCOL_MANGLING,
             I2C_FUNC_SMBUS_PEC, I2C_FUNC_SMBUS_QUICK, I2C_FUNC_SMBUS_READ_BLOCK_DATA,
             I2C_FUNC_SMBUS_BLOCK_PROC_CALL, I2C_FUNC_SMBUS_I2C_BLOCK}) {
        EXPECT_EQ(funcs & wanted, wanted) << std::hex << wanted;
    }
    EXPECT_EQ(funcs & static_cast<unsigned long>(I2C_FUNC_SLAVE), 0u);
    EXPECT_EQ(client.Ioctl(I2C_FUNCS, 0), -EFAULT);

    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x7F), 0);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x80), -EINVAL);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE_FORCE, 0x80), -EINVAL);
    EXPECT_EQ(client.Address(), 0x7F);
    EXPECT_EQ(client.Ioctl(I2C_TENBIT, 1), 0);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE_FORCE, 0x3FF), 0);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x400), -EINVAL);
    EXPECT_TRUE(client.TenBit());
    EXPECT_EQ(client.Ioctl(I2C_PEC, 1), 0);
    EXPECT_TRUE(client.Pec());

    EXPECT_EQ(client.Ioctl(I2C_RETRIES, 3), 0);
    EXPECT_EQ(client.Ioctl(I2C_TIMEOUT, 100), 0);
    EXPECT_EQ(client.Ioctl(I2C_TIMEOUT, static_cast<unsigned long>(INT_MAX) + 1), -EINVAL);
    EXPECT_EQ(client.Ioctl(I2C_RDWR, 0), -EFAULT);
    EXPECT_EQ(client.Ioctl(I2C_SMBUS, 0), -EFAULT);
    EXPECT_EQ(client.Ioctl(0x5401 /* TCGETS */, 0), -ENOTTY);
    EXPECT_EQ(client.Ioctl(0x0709, 0), -ENOTTY);
    EXPECT_EQ(board.Wire(), "");
}

}  // namespace
}  // namespace vorn::i2cdev
