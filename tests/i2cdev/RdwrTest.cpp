// I2C_RDWR and read()/write(): every message flag on the wire and the limits i2c-dev sets (a NACK
// and a silence at each position, an interruption, a board that vanishes: RdwrFaultsTest.cpp).
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "tests/i2cdev/BoardClient.h"
#include "tests/i2cdev/RdwrMessages.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;

// ram is put into the device before the transfer. reads has one entry for each read message, an
// empty one too where the read asks for no bytes.
struct FlagCase {
    const char* name;
    Bytes ram;
    std::vector<Msg> messages;
    std::string wire;
    std::vector<Bytes> reads;
};

class RdwrFlags : public testing::TestWithParam<FlagCase> {};

// A transfer that succeeds returns its number of messages, as the ioctl does, not a count of
// bytes.
TEST_P(RdwrFlags, GoOnTheWireAsTheKernelDefinesThem) {
    const FlagCase& c = GetParam();
    BoardClient board;
    board.FillRam(c.ram);
    const Outcome outcome = Transfer(board.OpenClient(), c.messages);
    EXPECT_EQ(outcome.result, static_cast<int>(c.messages.size())) << outcome.why;
    EXPECT_EQ(board.Wire(), c.wire);
    EXPECT_EQ(outcome.reads, c.reads);
}

// A buffer for I2C_M_RECV_LEN. On the way in its first byte says how many bytes come besides the
// block's data, and the length must hold these plus the largest block of 32: Recv(1) is 33 bytes,
// with the count alone, and Recv(2) is 34, with a PEC as well.
Bytes Recv(std::uint8_t extra) {
    Bytes buffer(extra + I2C_SMBUS_BLOCK_MAX);
    buffer[0] = extra;
    return buffer;
}

// The read buffers are compared whole, so an expected block needs the zeros the transfer left
// behind it: {2, 0xAA, 0xBB} grows to the 33 bytes of Recv(1).
Bytes Padded(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// On the wire S is a start, P a stop, W a byte sent in hex, R+ a byte read and acknowledged, R-
// one read and not acknowledged. A 7-bit address is shifted left with the read bit below it, so
// 0x68 shows as d0 for a write and d1 for a read. A 10-bit 0x2A5 shows as f4 a5: 11110, the two
// top bits 10 and the write bit, then the low eight bits. The read that follows a write to it
// repeats only the first byte, as f5.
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

// The empty wire matters as much as the error: the whole list is checked before the first start,
// so a bad message can't leave a transfer half sent.
TEST_P(RdwrLimits, AreRefusedBeforeAnythingIsSent) {
    BoardClient board;
    const Outcome outcome = Transfer(board.OpenClient(), GetParam().messages);
    EXPECT_EQ(outcome.result, -GetParam().error);
    EXPECT_EQ(board.Wire(), "");
}

// Most cases lie one step past a limit: 43 messages where 42 pass, 8193 bytes, 0x80 above 0x7F,
// 0x400 above 0x3FF. {1, 0, 0} has 3 bytes where 1 + 32 are needed. Recv(0) is long enough with
// its 32 bytes, so only its zero first byte is at fault.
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

// The largest count that passes. Writes of no bytes put just their address on the wire, so the 42
// starts with a single stop are easy to spell out.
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

TEST(ReadWrite, AreOneMessageToTheSelectedAddress) {
    BoardClient board;
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    const Bytes out{kRam, 0x5A, 0x6B};
    EXPECT_EQ(client.Write(out.data(), out.size()), 3);
    // Sends the register number alone, which sets the device back to kRam; the read below then
    // begins at 0x5A.
    EXPECT_EQ(client.Write(out.data(), 1), 1);
    EXPECT_EQ(board.Wire(), "S Wd0 W08 W5a W6b P S Wd0 W08 P");
    Bytes in(2);
    EXPECT_EQ(client.Read(in.data(), in.size()), 2);
    EXPECT_EQ(in, (Bytes{0x5A, 0x6B}));
    // Wire() gives only what was sent since it was last called, so the two writes no longer show
    // here.
    EXPECT_EQ(board.Wire(), "S Wd1 R+ R- P");

    // Ten-bit mode has to come first: without it I2C_SLAVE refuses an address above 0x7F.
    ASSERT_EQ(client.Ioctl(I2C_TENBIT, 1), 0);
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kTenBitRtc), 0);
    EXPECT_EQ(client.Write(out.data(), 1), 1);
    EXPECT_EQ(client.Read(in.data(), 1), 1);
    // A ten-bit read with no write before it in its transfer first sends both address bytes as a
    // write, then repeats the start with the read bit set.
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
        // Compared with the whole mask, since I2C_FUNC_SMBUS_I2C_BLOCK is two bits, read and
        // write, and a test for nonzero would pass with one of them.
        EXPECT_EQ(funcs & wanted, wanted) << std::hex << wanted;
    }
    EXPECT_EQ(funcs & static_cast<unsigned long>(I2C_FUNC_SLAVE), 0u);
    EXPECT_EQ(client.Ioctl(I2C_FUNCS, 0), -EFAULT);

    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x7F), 0);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x80), -EINVAL);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE_FORCE, 0x80), -EINVAL);
    // The refused 0x80 left the address of the last good call in place.
    EXPECT_EQ(client.Address(), 0x7F);
    EXPECT_EQ(client.Ioctl(I2C_TENBIT, 1), 0);
    // I2C_SLAVE_FORCE has the same range check as I2C_SLAVE, and ten-bit mode moves the limit of
    // both to 0x3FF.
    EXPECT_EQ(client.Ioctl(I2C_SLAVE_FORCE, 0x3FF), 0);
    EXPECT_EQ(client.Ioctl(I2C_SLAVE, 0x400), -EINVAL);
    EXPECT_TRUE(client.TenBit());
    EXPECT_EQ(client.Ioctl(I2C_PEC, 1), 0);
    EXPECT_TRUE(client.Pec());

    EXPECT_EQ(client.Ioctl(I2C_RETRIES, 3), 0);
    EXPECT_EQ(client.Ioctl(I2C_TIMEOUT, 100), 0);
    // INT_MAX + 1 is computed as unsigned long, as in int it would overflow.
    EXPECT_EQ(client.Ioctl(I2C_TIMEOUT, static_cast<unsigned long>(INT_MAX) + 1), -EINVAL);
    EXPECT_EQ(client.Ioctl(I2C_RDWR, 0), -EFAULT);
    EXPECT_EQ(client.Ioctl(I2C_SMBUS, 0), -EFAULT);
    EXPECT_EQ(client.Ioctl(0x5401 /* TCGETS */, 0), -ENOTTY);
    // A number among i2c-dev's own 0x07 requests that names none of them gets the same answer as a
    // terminal's request.
    EXPECT_EQ(client.Ioctl(0x0709, 0), -ENOTTY);
    EXPECT_EQ(board.Wire(), "");
}

}  // namespace
}  // namespace vorn::i2cdev
