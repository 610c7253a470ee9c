// I2C_SMBUS of every size on the simulated clock: the bytes on the wire, the reply, the PEC,
// the block lengths SMBus allows and those it does not.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"
#include "transaction/SmbusOps.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;
using Bytes = std::vector<std::uint8_t>;

// Makes one SMBus call per table row against a simulated clock and compares the return value, the
// bytes on the wire and, where a row expects data, the reply. The four tables feed the same test
// body, which builds a fresh board, fills its RAM, sets the PEC mode, packs the row's bytes into
// the kernel's data union and unpacks them again after the call. The slave address, the RAM and
// the PEC mode must be in place before the call, since the expected wire text depends on them. A
// separate test at the end checks the checksum function without a board.
constexpr std::uint8_t kRead = I2C_SMBUS_READ;
constexpr std::uint8_t kWrite = I2C_SMBUS_WRITE;

// Rows are filled by position, so one that needs a late field must spell out the ones before it: a
// PEC row without a reply ends in {}, 0, true. Keep the order of the fields, or rows change their
// meaning.
struct SmbusCase {
    const char* name;
    Bytes ram;  // the clock's RAM from kRam on before the call
    std::uint8_t readWrite;
    std::uint32_t size;
    Bytes data;  // byte: {b}; word: {low, high}; blocks: block[0], block[1], ...
    // S is a start, Wxx a byte written in hex, R+ a byte read and acknowledged, R- one read and
    // not acknowledged, P the stop. Wd0 and Wd1 are the address byte for writing and for reading.
    // An empty text means that nothing may reach the bus.
    std::string wire;
    Bytes reply = {};  // the same form, for reads and calls
    // A positive errno value, or 0 for success; the call is expected to return its negative.
    int result = 0;
    bool pec = false;
    bool noData = false;
};

i2c_smbus_data DataOf(std::uint32_t size, const Bytes& bytes) {
    i2c_smbus_data data{};
    // A word is put together by arithmetic, so the host's byte order plays no part: {0x34, 0x12}
    // becomes 0x34 | 0x12 << 8 = 0x1234. Word reads give no bytes and keep the zeroed union; a
    // lone byte would make at() throw.
    if ((size == I2C_SMBUS_WORD_DATA || size == I2C_SMBUS_PROC_CALL) && !bytes.empty()) {
        data.word = static_cast<__u16>(bytes.at(0) | bytes.at(1) << 8);
    } else {
        // The union's block holds 34 bytes, and Block(33), the longest input here, is a count and
        // 33 bytes: it just fits.
        std::copy(bytes.begin(), bytes.end(), data.block);  // byte is block[0] as well
    }
    return data;
}

// The inverse of DataOf, by the same sizes. It is meant for a call that succeeded, since the block
// form takes its length from the reply itself.
Bytes ReplyOf(std::uint32_t size, const i2c_smbus_data& data) {
    switch (size) {
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
            return {data.byte};
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            return {static_cast<std::uint8_t>(data.word & 0xFF),
                    static_cast<std::uint8_t>(data.word >> 8)};
        default:
            // The count byte is part of the reply: block[0] = 2 gives three bytes, the count and
            // two of data.
            return Bytes(data.block, data.block + data.block[0] + 1);
    }
}

// The wire text of count bytes read up to the stop. The loop starts at 1 because the last byte is
// the one not acknowledged: Reads(3) is "R+ R+ R- P".
std::string Reads(int count) {
    std::string wire;
    for (int i = 1; i < count; ++i) {
        wire += "R+ ";
    }
    return wire + "R- P";
}

// A count followed by 1, 2, 3 and so on, thus count + 1 bytes: Block(2) is {2, 1, 2}. It serves
// both as RAM contents and as data to send.
Bytes Block(std::uint8_t count) {
    Bytes block{count};
    for (int i = 1; i <= count; ++i) {
        block.push_back(static_cast<std::uint8_t>(i));
    }
    return block;
}

class SmbusCall : public testing::TestWithParam<SmbusCase> {};

TEST_P(SmbusCall, WireAndReplyAreTheKernelEmulations) {
    const SmbusCase& c = GetParam();
    BoardClient board;
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    board.FillRam(c.ram);
    ASSERT_EQ(client.Ioctl(I2C_PEC, c.pec ? 1 : 0), 0);
    i2c_smbus_data data = DataOf(c.size, c.data);
    // kRam goes in as the command and shows as W08 on the wire. The quick calls and the receive of
    // a byte take no command, so their rows lack it.
    EXPECT_EQ(Smbus(client, c.readWrite, kRam, c.size, c.noData ? nullptr : &data), -c.result);
    EXPECT_EQ(board.Wire(), c.wire);
    // An empty reply means "not compared", not "must be empty". Writes use that, and so does
    // ReadI2cBlockBrokenReads32, which checks only the 32 reads on the wire.
    if (c.result == 0 && !c.reply.empty()) {
        EXPECT_EQ(ReplyOf(c.size, data), c.reply);
    }
}

// The sizes without PEC. In BlockProcessCall the count 01 and the byte 77 land on the first two
// RAM bytes, so the reply starts at the third, the 2, and three bytes are read: that count and its
// two data bytes.
const SmbusCase kSizes[] = {
    {"QuickWrite", {}, kWrite, I2C_SMBUS_QUICK, {}, "S Wd0 P"},
    // A read of no bytes lets the device go with a byte not acknowledged.
    {"QuickRead", {}, kRead, I2C_SMBUS_QUICK, {}, "S Wd1 R- P"},
    {"SendByte", {}, kWrite, I2C_SMBUS_BYTE, {}, "S Wd0 W08 P"},
    {"ReceiveByte", {0x5A}, kRead, I2C_SMBUS_BYTE, {}, "S Wd1 R- P", {0x5A}},
    {"WriteByteData", {}, kWrite, I2C_SMBUS_BYTE_DATA, {0x5A}, "S Wd0 W08 W5a P"},
    {"ReadByteData", {0x5A}, kRead, I2C_SMBUS_BYTE_DATA, {}, "S Wd0 W08 S Wd1 R- P", {0x5A}},
    {"WriteWordLowByteFirst", {}, kWrite, I2C_SMBUS_WORD_DATA, {0x34, 0x12}, "S Wd0 W08 W34 W12 P"},
    {"ReadWord",
     {0x34, 0x12},
     kRead,
     I2C_SMBUS_WORD_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {0x34, 0x12}},
    // The clock's pointer moves on past the written word: the reply comes from 0x0a.
    {"ProcessCall",
     {0, 0, 0xCD, 0xAB},
     kWrite,
     I2C_SMBUS_PROC_CALL,
     {0x34, 0x12},
     "S Wd0 W08 W34 W12 S Wd1 R+ R- P",
     {0xCD, 0xAB}},
    {"WriteBlock", {}, kWrite, I2C_SMBUS_BLOCK_DATA, {2, 0xAA, 0xBB}, "S Wd0 W08 W02 Waa Wbb P"},
    {"ReadBlock",
     {2, 0xAA, 0xBB},
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R+ R- P",
     {2, 0xAA, 0xBB}},
    {"BlockProcessCall",
     {0, 0, 2, 0xAA, 0xBB},
     kWrite,
     I2C_SMBUS_BLOCK_PROC_CALL,
     {1, 0x77},
     "S Wd0 W08 W01 W77 S Wd1 R+ R+ R- P",
     {2, 0xAA, 0xBB}},
    {"WriteI2cBlockHasNoCount",
     {},
     kWrite,
     I2C_SMBUS_I2C_BLOCK_DATA,
     {2, 0xAA, 0xBB},
     "S Wd0 W08 Waa Wbb P"},
    {"ReadI2cBlockOfTheLengthAsked",
     {0xAA, 0xBB, 0xCC},
     kRead,
     I2C_SMBUS_I2C_BLOCK_DATA,
     {3},
     "S Wd0 W08 S Wd1 R+ R+ R- P",
     {3, 0xAA, 0xBB, 0xCC}},
    {"ReadI2cBlockBrokenReads32",
     Block(31),
     kRead,
     I2C_SMBUS_I2C_BLOCK_BROKEN,
     {},
     "S Wd0 W08 S Wd1 " + Reads(32),
     {}},
};
INSTANTIATE_TEST_SUITE_P(Sizes, SmbusCall, testing::ValuesIn(kSizes), test::CaseName());

// The PECs: CRC-8 over the address bytes and the data, d0 08 5a -> 06 and so on.
const SmbusCase kPec[] = {
    {"WriteByteDataSendsPec",
     {},
     kWrite,
     I2C_SMBUS_BYTE_DATA,
     {0x5A},
     "S Wd0 W08 W5a W06 P",
     {},
     0,
     true},
    {"SendByteSendsPec", {}, kWrite, I2C_SMBUS_BYTE, {}, "S Wd0 W08 W82 P", {}, 0, true},
    {"ReadByteDataChecksPec",
     {0x5A, 0xB2},
     kRead,
     I2C_SMBUS_BYTE_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {0x5A},
     0,
     true},
    {"ReceiveBytePecCoversTheReadAddress",
     {0x5A, 0x2E},
     kRead,
     I2C_SMBUS_BYTE,
     {},
     "S Wd1 R+ R- P",
     {0x5A},
     0,
     true},
    {"ReadBlockChecksPec",
     {2, 0xAA, 0xBB, 0xA2},
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R+ R+ R- P",
     {2, 0xAA, 0xBB},
     0,
     true},
    {"WrongPecIsBadMessage",
     {0x5A, 0xB3},
     kRead,
     I2C_SMBUS_BYTE_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {},
     EBADMSG,
     true},
    {"QuickHasNoPec", {}, kWrite, I2C_SMBUS_QUICK, {}, "S Wd0 P", {}, 0, true},
    {"I2cBlockHasNoPec",
     {},
     kWrite,
     I2C_SMBUS_I2C_BLOCK_DATA,
     {1, 0xAA},
     "S Wd0 W08 Waa P",
     {},
     0,
     true},
};
// In the reading rows the clock's RAM supplies the PEC as the byte after the data: {0x5A, 0xB2}
// reads as 5a with a matching PEC, while 0xB3 in its place gives EBADMSG. The wire is the same for
// both, so only the result tells them apart.
INSTANTIATE_TEST_SUITE_P(Pec, SmbusCall, testing::ValuesIn(kPec), test::CaseName());

// A block count out of 1..32 from the device ends the read with a byte not acknowledged.
const SmbusCase kBlockLengths[] = {
    {"ReadCount0IsProtocolError",
     {0},
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {},
     EPROTO},
    {"ReadCount1",
     {1, 0xAA},
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {1, 0xAA}},
    {"ReadCount32",
     Block(32),
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 " + Reads(33),
     Block(32)},
    {"ReadCount33IsProtocolError",
     Block(33),
     kRead,
     I2C_SMBUS_BLOCK_DATA,
     {},
     "S Wd0 W08 S Wd1 R+ R- P",
     {},
     EPROTO},
    {"WriteCount0", {}, kWrite, I2C_SMBUS_BLOCK_DATA, {0}, "S Wd0 W08 W00 P"},
    {"WriteCount32",
     {},
     kWrite,
     I2C_SMBUS_BLOCK_DATA,
     Block(32),
     "S Wd0 W08 W20 W01 W02 W03 W04 W05 W06 W07 W08 W09 W0a W0b W0c W0d W0e W0f W10 W11 W12 W13 "
     "W14 W15 W16 W17 W18 W19 W1a W1b W1c W1d W1e W1f W20 P"},
    {"WriteCount33SendsNothing", {}, kWrite, I2C_SMBUS_BLOCK_DATA, Block(33), "", {}, EINVAL},
    {"I2cBlockRead33SendsNothing", {}, kRead, I2C_SMBUS_I2C_BLOCK_DATA, {33}, "", {}, EINVAL},
    {"I2cBlockWrite33SendsNothing",
     {},
     kWrite,
     I2C_SMBUS_I2C_BLOCK_DATA,
     Block(33),
     "",
     {},
     EINVAL},
    {"BlockProcessCall33SendsNothing",
     {},
     kWrite,
     I2C_SMBUS_BLOCK_PROC_CALL,
     Block(33),
     "",
     {},
     EINVAL},
    {"I2cBlockRead0ReadsOneByteUnacknowledged",
     {},
     kRead,
     I2C_SMBUS_I2C_BLOCK_DATA,
     {0},
     "S Wd0 W08 S Wd1 R- P",
     {0}},
};
// ReadCount1 and ReadCount33 also share one wire text, the count and one more byte; success or
// EPROTO separates them. A length of 33 from the caller is refused earlier, with EINVAL and no
// start on the bus.
INSTANTIATE_TEST_SUITE_P(BlockLengths, SmbusCall, testing::ValuesIn(kBlockLengths),
                         test::CaseName());

// Calls turned down before any byte is sent, hence the empty wire. Size 9 is one past the highest
// size the kernel defines, and 2 is neither the read nor the write value.
const SmbusCase kRefused[] = {
    {"UnknownSize", {}, kRead, 9, {}, "", {}, EINVAL},
    {"NeitherReadNorWrite", {}, 2, I2C_SMBUS_BYTE_DATA, {}, "", {}, EINVAL},
    {"ReadWithoutData", {}, kRead, I2C_SMBUS_BYTE_DATA, {}, "", {}, EINVAL, false, true},
};
INSTANTIATE_TEST_SUITE_P(Refused, SmbusCall, testing::ValuesIn(kRefused), test::CaseName());

TEST(Pec, IsTheSmbusCrc8) {
    const std::string check = "123456789";  // the CRC catalogue's check input
    // 0xF4 is the published check value of CRC-8 with polynomial 0x07 and initial value 0. size()
    // leaves out the string's terminating zero, which would change the sum.
    EXPECT_EQ(transaction::Pec({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}),
              0xF4);
}

}  // namespace
}  // namespace vorn::i2cdev
