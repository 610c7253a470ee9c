// The ioctls through CUSE's retry protocol against the same calls made directly on the core (as
// the preload library makes them): the same result, the same wire, the same bytes in the
// caller's buffers, for a 64-bit and a 32-bit caller. Then the caller's bad pointers, which fail
// in the kernel's copies with EFAULT at the point the kernel's i2c-dev would fail, and
// arguments that change between the retries.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "i2cd/IoctlAnswer.h"
#include "tests/i2cd/CallerArguments.h"
#include "tests/i2cd/ClientCalls.h"
#include "tests/i2cd/CuseKernel.h"
#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cd {
namespace {

using i2cdev::kEeprom;
using i2cdev::kNobody;
using i2cdev::kRam;
using i2cdev::kRtc;
using i2cdev::kTenBitRtc;
using vorn::test::PrintTo;

// Checks that an ioctl answered through the simulated CUSE kernel cannot be told from one made
// directly on the client. A case holds a builder that lays a call out in a CallerMemory; Direct
// and ThroughCuse each run it on a fresh board and return an Outcome, and the outcomes are
// compared field by field. The bad pointer cases have no direct counterpart, so their table states
// the expected error and wire. The last tests cover requests without a transfer, arguments that
// change during the retries, and the cut of long reads and writes. The slave address is selected
// before the calls that depend on it.
const Bytes kRamBytes{3, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};

struct Outcome {
    int result;
    std::string wire;
    std::vector<Bytes> results;
};

using Build = std::function<CallerCall(CallerMemory&, CallerAbi)>;

// The case holds a function and not a finished call, because each run needs the arguments laid out
// in its own memory and for its own caller's pointer width.
struct SameCase {
    const char* name;
    Build build;
};

// Makes the optional data argument present even when no bytes are listed: Union({}) still gives
// the call a data union, while a bare {} in the same place leaves the optional empty.
Bytes Union(std::initializer_list<std::uint8_t> bytes) {
    return Bytes(bytes);
}

Bytes RecvLenBuffer() {
    // The kernel wants room for the count byte and the longest block, 1 + 32 = 33 bytes. The first
    // byte says how many bytes the message has besides the block's data.
    Bytes buffer(1 + I2C_SMBUS_BLOCK_MAX);
    buffer[0] = 1;  // the count byte's own
    return buffer;
}

const SameCase kSameCases[] = {
    {"SmbusQuick",
     [](auto& m, auto abi) { return SmbusCall(m, abi, I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, {}); }},
    {"SmbusReadByte",
     [](auto& m, auto abi) {
         // This read sends no register, so it relies on FillRam having put the clock's pointer
         // back to kRam. The 0xEE filler differs from the 3 stored there, so a byte that is not
         // copied back shows.
         return SmbusCall(m, abi, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, Union({0xEE}));
     }},
    {"SmbusWriteByte",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_BYTE, {});
     }},
    {"SmbusReadByteData",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam + 1, I2C_SMBUS_BYTE_DATA,
                          Union({0xEE, 0xEE}));
     }},
    {"SmbusWriteByteData",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_BYTE_DATA, Union({0x5A}));
     }},
    {"SmbusReadWord",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam + 1, I2C_SMBUS_WORD_DATA, Union({}));
     }},
    {"SmbusWriteWord",
     [](auto& m, auto abi) {
         // The bytes stand in memory order; on a little-endian host this is the word 0x1234, sent
         // low byte first.
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_WORD_DATA, Union({0x34, 0x12}));
     }},
    {"SmbusProcCall",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_PROC_CALL, Union({0x34, 0x12}));
     }},
    {"SmbusReadBlock",
     [](auto& m, auto abi) {
         // The device supplies the count: the first RAM byte is 3, so the block is 0x11, 0x22,
         // 0x33.
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam, I2C_SMBUS_BLOCK_DATA, Union({}));
     }},
    {"SmbusWriteBlock",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_BLOCK_DATA,
                          Union({2, 0xAB, 0xCD}));
     }},
    {"SmbusReadI2cBlock",
     [](auto& m, auto abi) {
         // Here the caller supplies the count, and the stored 3 is plain data: five bytes give 3,
         // 0x11, 0x22, 0x33, 0x44.
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam, I2C_SMBUS_I2C_BLOCK_DATA, Union({5}));
     }},
    {"SmbusWriteI2cBlock",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_I2C_BLOCK_DATA,
                          Union({3, 1, 2, 3}));
     }},
    {"SmbusReadI2cBlockBroken",
     [](auto& m, auto abi) {
         // With this older size number i2c-dev takes no count from the caller and reads a full
         // block of 32, so none is given.
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam, I2C_SMBUS_I2C_BLOCK_BROKEN, Union({}));
     }},
    {"SmbusBlockProcCall",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_BLOCK_PROC_CALL,
                          Union({1, 0x42}));
     }},
    {"SmbusNullData",
     [](auto& m, auto abi) {
         return SmbusCall(m, abi, I2C_SMBUS_READ, kRam, I2C_SMBUS_BYTE_DATA, std::nullopt);
     }},
    {"SmbusUnknownSize",
     [](auto& m, auto abi) { return SmbusCall(m, abi, I2C_SMBUS_READ, kRam, 9, Union({})); }},
    {"SmbusNeitherReadNorWrite",
     [](auto& m, auto abi) { return SmbusCall(m, abi, 2, kRam, I2C_SMBUS_BYTE_DATA, Union({})); }},
    {"RdwrWrite",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kRtc, {kRam, 9, 8, 7})});
     }},
    {"RdwrWriteThenRead",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kRtc, {kRam + 2}), Rd(kRtc, 4)});
     }},
    {"RdwrTwoReads",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kRtc, {kRam}), Rd(kRtc, 2), Rd(kRtc, 3)});
     }},
    {"RdwrRecvLen",
     [](auto& m, auto abi) {
         // The clock answers 3 as the count, which stretches the message to four bytes. The read
         // behind it checks that the next message still follows properly.
         return RdwrCall(
             m, abi,
             {Wr(kRtc, {kRam}), {kRtc, I2C_M_RD | I2C_M_RECV_LEN, RecvLenBuffer()}, Rd(kRtc, 1)});
     }},
    {"RdwrRecvLenWithoutRoom",
     [](auto& m, auto abi) {
         // Three bytes fall short of the 33 that a received length needs, although the first byte
         // is a valid 1.
         return RdwrCall(m, abi,
                         {Wr(kRtc, {kRam}), {kRtc, I2C_M_RD | I2C_M_RECV_LEN, Bytes{1, 0, 0}}});
     }},
    {"RdwrEmptyMessages",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kRtc, {}), Wr(kEeprom, {})});
     }},
    {"RdwrEmptyWithoutBuffer",
     [](auto& m, auto abi) {
         MsgSpec probe = Wr(kRtc, {});
         // With length 0 there is nothing to copy, so both ways must treat a null buffer alike.
         probe.buf = 0;
         return RdwrCall(m, abi, {probe});
     }},
    {"RdwrTenBit",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kTenBitRtc, {kRam}, I2C_M_TEN), Rd(kTenBitRtc, 2, I2C_M_TEN)});
     }},
    {"RdwrAddressNotAcknowledged",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, {Wr(kNobody, {0}), Rd(kNobody, 1)});
     }},
    {"RdwrMostMessages",
     [](auto& m, auto abi) {
         // The limit is 42 messages: the first is replaced by the write that sets the pointer,
         // leaving 41 reads of one byte. The next case goes one over.
         std::vector<MsgSpec> messages(I2C_RDWR_IOCTL_MAX_MSGS, Rd(kRtc, 1));
         messages.front() = Wr(kRtc, {kRam});
         return RdwrCall(m, abi, messages);
     }},
    {"RdwrTooManyMessages",
     [](auto& m, auto abi) {
         return RdwrCall(m, abi, std::vector<MsgSpec>(I2C_RDWR_IOCTL_MAX_MSGS + 1, Rd(kRtc, 1)));
     }},
    {"RdwrNoMessages", [](auto& m, auto abi) { return RdwrCall(m, abi, {Rd(kRtc, 1)}, {}, 0); }},
    {"RdwrNullMessages", [](auto& m, auto abi) { return RdwrCall(m, abi, {Rd(kRtc, 1)}, 0); }},
    {"RdwrMessageTooLong",
     [](auto& m, auto abi) {
         MsgSpec tooLong = Rd(kRtc, 0);
         // One over the 8192 bytes allowed in a message. Only the length field is raised; no
         // buffer of that size is made, so the length has to be checked before the buffer is
         // touched.
         tooLong.len = 8193;
         return RdwrCall(m, abi, {Wr(kRtc, {kRam}), tooLong});
     }},
};

// The reference for both callers. The core reads the structures straight from this process, so
// only the native layout can be used.
Outcome Direct(const SameCase& c) {
    i2cdev::BoardClient board;
    // A new board with the same RAM for each run keeps one case's writes from showing in the next
    // case's reads.
    board.FillRam(kRamBytes);
    EXPECT_EQ(board.OpenClient().Ioctl(I2C_SLAVE, kRtc), 0);
    CallerMemory memory;
    const CallerCall call = c.build(memory, CallerAbi::Native);
    const int result = board.OpenClient().Ioctl(call.cmd, static_cast<unsigned long>(call.arg));
    return {result, board.Wire(), call.Results()};
}

Outcome ThroughCuse(const SameCase& c, CallerAbi abi) {
    i2cdev::BoardClient board;
    board.FillRam(kRamBytes);
    ClientCalls calls(board.OpenClient());
    // A 32-bit caller's structures hold four-byte pointers, so the memory is told which caller it
    // serves before anything is laid out in it.
    CallerMemory memory(abi == CallerAbi::Compat32);
    CuseKernel kernel(memory);
    EXPECT_EQ(kernel.Ioctl(calls, I2C_SLAVE, kRtc, abi), 0);
    const CallerCall call = c.build(memory, abi);
    const int result = kernel.Ioctl(calls, call.cmd, call.arg, abi);
    // The buffers are read only now, after the kernel has copied its results out to them.
    return {result, board.Wire(), call.Results()};
}

class SameAsDirectTest : public testing::TestWithParam<SameCase> {};

TEST_P(SameAsDirectTest, ResultWireAndBuffers) {
    // Made once per case, since what the board does must not depend on the caller's pointer width.
    const Outcome direct = Direct(GetParam());
    for (const CallerAbi abi : {CallerAbi::Native, CallerAbi::Compat32}) {
        SCOPED_TRACE(abi == CallerAbi::Native ? "64-bit caller" : "32-bit caller");
        const Outcome cuse = ThroughCuse(GetParam(), abi);
        EXPECT_EQ(cuse.result, direct.result);
        EXPECT_EQ(cuse.wire, direct.wire);
        EXPECT_EQ(cuse.results, direct.results);
    }
}

INSTANTIATE_TEST_SUITE_P(Ioctls, SameAsDirectTest, testing::ValuesIn(kSameCases), test::CaseName());

// Cases the direct call could not even make: the caller's pointers lead nowhere.
struct FaultCase {
    const char* name;
    // Takes no ABI, unlike Build: these cases run for the native caller only.
    std::function<CallerCall(CallerMemory&)> build;
    int result;
    std::string wire;  // "" when the kernel's i2c-dev fails before the bus
};

const FaultCase kFaultCases[] = {
    {"RdwrArgument",
     [](auto& m) {
         CallerCall c;
         c.cmd = I2C_RDWR;
         c.arg = m.Unmapped();
         return c;
     },
     -EFAULT, ""},
    {"RdwrNullArgument",
     [](auto&) {
         CallerCall c;
         // The argument keeps its default, which is the null this case is about.
         c.cmd = I2C_RDWR;
         return c;
     },
     -EFAULT, ""},
    {"RdwrMessageArray",
     [](auto& m) { return RdwrCall(m, CallerAbi::Native, {Rd(kRtc, 1)}, m.Unmapped()); }, -EFAULT,
     ""},
    {"RdwrWriteBuffer",
     [](auto& m) {
         MsgSpec bad = Wr(kRtc, {1, 2});
         bad.buf = m.Unmapped();
         // The first message is good and the second is not. The empty wire shows that all buffers
         // are copied in before the first message goes out.
         return RdwrCall(m, CallerAbi::Native, {Wr(kRtc, {kRam, 1}), bad});
     },
     -EFAULT, ""},
    {"RdwrReadBuffer",
     [](auto& m) {
         // i2c-dev copies read buffers in as well, so this bad pointer fails before the bus,
         // unlike the data of an SMBus read below.
         MsgSpec bad = Rd(kRtc, 2);
         bad.buf = m.Unmapped();
         return RdwrCall(m, CallerAbi::Native, {Wr(kRtc, {kRam}), bad});
     },
     -EFAULT, ""},
    // The kernel copies buffer after buffer: what comes first decides.
    {"RdwrBadBufferBeforeTooLong",
     [](auto& m) {
         MsgSpec bad = Wr(kRtc, {1});
         bad.buf = m.Unmapped();
         MsgSpec tooLong = Rd(kRtc, 0);
         tooLong.len = 8193;
         return RdwrCall(m, CallerAbi::Native, {bad, tooLong});
     },
     -EFAULT, ""},
    {"RdwrTooLongBeforeBadBuffer",
     [](auto& m) {
         MsgSpec bad = Wr(kRtc, {1});
         bad.buf = m.Unmapped();
         MsgSpec tooLong = Rd(kRtc, 0);
         tooLong.len = 8193;
         // The same two messages the other way round: the length of a message is checked before
         // its buffer is copied, so the first one now gives EINVAL and the bad pointer is never
         // reached.
         return RdwrCall(m, CallerAbi::Native, {tooLong, bad});
     },
     -EINVAL, ""},
    {"SmbusArgument",
     [](auto& m) {
         CallerCall c;
         c.cmd = I2C_SMBUS;
         c.arg = m.Unmapped();
         return c;
     },
     -EFAULT, ""},
    {"SmbusWriteData",
     [](auto& m) {
         // The data is left out and the bad pointer takes its place. A write needs its data first,
         // so nothing reaches the wire.
         return SmbusCall(m, CallerAbi::Native, I2C_SMBUS_WRITE, kRam, I2C_SMBUS_BYTE_DATA, {},
                          m.Unmapped());
     },
     -EFAULT, ""},
    // A read copies its data out only afterwards, as the kernel's i2c-dev does.
    {"SmbusReadData",
     [](auto& m) {
         return SmbusCall(m, CallerAbi::Native, I2C_SMBUS_READ, kRam, I2C_SMBUS_BYTE_DATA, {},
                          m.Unmapped());
     },
     -EFAULT, "S Wd0 W08 S Wd1 R- P"},
    {"Funcs",
     [](auto& m) {
         CallerCall c;
         c.cmd = I2C_FUNCS;
         c.arg = m.Unmapped();
         return c;
     },
     -EFAULT, ""},
};

class BadPointerTest : public testing::TestWithParam<FaultCase> {};

TEST_P(BadPointerTest, FailsWhereTheKernelWould) {
    i2cdev::BoardClient board;
    ClientCalls calls(board.OpenClient());
    CallerMemory memory;
    CuseKernel kernel(memory);
    // Selecting the address makes no transfer, so it adds nothing to the wire or to the count
    // checked below.
    ASSERT_EQ(kernel.Ioctl(calls, I2C_SLAVE, kRtc), 0);
    const CallerCall call = GetParam().build(memory);
    EXPECT_EQ(kernel.Ioctl(calls, call.cmd, call.arg), GetParam().result);
    EXPECT_EQ(board.Wire(), GetParam().wire);
    // An error alone does not tell when the call failed. SmbusReadData returns EFAULT like most of
    // its neighbours, yet has made its one transfer by then.
    EXPECT_EQ(calls.Transfers(), GetParam().wire.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Ioctls, BadPointerTest, testing::ValuesIn(kFaultCases), test::CaseName());

TEST(IoctlAnswerTest, FuncsAndUnknownRequests) {
    i2cdev::BoardClient board;
    ClientCalls calls(board.OpenClient());
    for (const CallerAbi abi : {CallerAbi::Native, CallerAbi::Compat32}) {
        CallerMemory memory(abi == CallerAbi::Compat32);
        CuseKernel kernel(memory);
        std::uint8_t* funcs = memory.Block(8);
        // The filler marks all eight bytes, so those beyond a 32-bit caller's four can be seen to
        // be untouched.
        std::fill(funcs, funcs + 8, 0xEE);
        ASSERT_EQ(kernel.Ioctl(calls, I2C_FUNCS, AddressOf(funcs), abi), 0);
        unsigned long value = 0;
        const std::size_t width = abi == CallerAbi::Compat32 ? 4 : sizeof value;
        // The value starts at zero, so copying only four bytes on a little-endian host leaves the
        // upper half clear. The expected value is masked to the same width.
        std::memcpy(&value, funcs, width);
        EXPECT_EQ(value, i2cdev::kFunctionality & (width == 4 ? 0xFFFFFFFFul : ~0ul));
        // A 32-bit caller's unsigned long is four bytes: the rest stays as it was.
        EXPECT_EQ(funcs[7], width == 4 ? 0xEE : funcs[7]);
        EXPECT_EQ(kernel.Ioctl(calls, 0x0799, AddressOf(funcs), abi), -ENOTTY);
        // 0x80 is one past the highest 7-bit address, 0x7F, and ten-bit addressing has not been
        // switched on.
        EXPECT_EQ(kernel.Ioctl(calls, I2C_SLAVE, 0x80, abi), -EINVAL);
    }
    EXPECT_EQ(calls.Transfers(), 0);
    EXPECT_EQ(board.Wire(), "");
}

// The caller's other thread changes the arguments while the kernel retries: the transfer is
// made on one consistent copy, the lengths of the last one.
TEST(IoctlAnswerTest, ArgumentsChangedBetweenRetries) {
    i2cdev::BoardClient board;
    board.FillRam(kRamBytes);
    ClientCalls calls(board.OpenClient());
    CallerMemory memory;
    CuseKernel kernel(memory);
    // Starts as a write of three bytes and a read of three; the change below leaves one byte to
    // write and two to read.
    CallerCall call = RdwrCall(memory, CallerAbi::Native, {Wr(kRtc, {kRam, 1, 2}), Rd(kRtc, 3)});
    kernel.betweenSteps = [&](int retry) {
        // The change is made at one retry only, so the kernel meets the same lengths again
        // afterwards and can finish.
        if (retry == 2) {  // the buffers were named: make the write shorter, the read longer
            SetMessageLength(call, CallerAbi::Native, 0, 1);
            SetMessageLength(call, CallerAbi::Native, 1, 2);
        }
    };
    // I2C_RDWR returns the number of messages, not bytes.
    EXPECT_EQ(kernel.Ioctl(calls, call.cmd, call.arg), 2);
    // The changed lengths no longer match the buffers already named, which costs at least one
    // round more.
    EXPECT_GT(kernel.Retries(), 3);
    EXPECT_EQ(board.Wire(), "S Wd0 W08 S Wd1 R+ R- P");
    // Only the read has a buffer to give back. It still has its first three bytes, and the last
    // stays 0 because the shortened read filled two.
    EXPECT_EQ(call.Results(), (std::vector<Bytes>{{3, 0x11, 0}}));
    EXPECT_EQ(calls.Transfers(), 1);
}

// read() and write() are cut to 8192 bytes, one message each, as i2c-dev cuts them.
std::size_t Tokens(const std::string& wire, char kind) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        // A letter counts only at the start of a token, and tokens are parted by one space: "S Wd0
        // W08" holds two of kind W.
        if (wire[i] == kind && (i == 0 || wire[i - 1] == ' ')) {
            ++count;
        }
    }
    return count;
}

TEST(IoctlAnswerTest, ReadAndWriteAreCutToOneMessage) {
    i2cdev::BoardClient board;
    ClientCalls calls(board.OpenClient());
    ASSERT_EQ(calls.Setting(I2C_SLAVE, kRtc), 0);
    EXPECT_EQ(AnswerWrite(calls, Bytes(9000, 0)), 8192);
    // Wire gives what came since the last call, so it is taken after each transfer to keep the
    // write's tokens out of the read's counts.
    std::string wire = board.Wire();
    EXPECT_EQ(Tokens(wire, 'S'), 1u);
    EXPECT_EQ(Tokens(wire, 'W'), 1u + 8192u);  // the address byte and the bytes
    const ReadAnswer read = AnswerRead(calls, 20000);
    EXPECT_EQ(read.result, 8192);
    EXPECT_EQ(read.data.size(), 8192u);
    wire = board.Wire();
    EXPECT_EQ(Tokens(wire, 'S'), 1u);
    // The address byte of a read is itself a written byte, so it does not count among the R
    // tokens.
    EXPECT_EQ(Tokens(wire, 'R'), 8192u);
    // One transfer for the write and one for the read: what lies beyond 8192 bytes is dropped, not
    // sent in a further message.
    EXPECT_EQ(calls.Transfers(), 2);
}

}  // namespace
}  // namespace vorn::i2cd
