// The caller's memory as i2c-dev treats user memory: a bad address anywhere the calls read or
// write gives EFAULT (after the transfer where i2c-dev finds it only then), no pointer needs an
// alignment, and an SMBus call touches only the bytes its size uses. And a board that stops
// answering: every later transfer fails at once with EIO.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "i2cdev/CallerMemory.h"
#include "tests/i2cdev/BoardClient.h"
#include "tests/support/CaseName.h"

namespace vorn::i2cdev {
namespace {

using vorn::test::PrintTo;

// Two pages: the first readable and writable, or read-only; the second not mapped at all.
class Pages {
  public:
    explicit Pages(bool writable = true) {
        m_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void* mapped = ::mmap(nullptr, 2 * m_size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::runtime_error("mmap failed");
        }
        m_base = static_cast<std::uint8_t*>(mapped);
        std::memset(m_base, 0, m_size);
        ::mprotect(m_base + m_size, m_size, PROT_NONE);
        if (!writable) {
            ::mprotect(m_base, m_size, PROT_READ);
        }
    }
    ~Pages() { ::munmap(m_base, 2 * m_size); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    std::uint8_t* Start() { return m_base; }
    // The last count bytes before the unmapped page.
    std::uint8_t* Last(std::size_t count) { return m_base + m_size - count; }
    std::uint8_t* Unmapped() { return m_base + m_size; }

  private:
    std::uint8_t* m_base = nullptr;
    std::size_t m_size = 0;
};

unsigned long Arg(const void* pointer) {
    return reinterpret_cast<unsigned long>(pointer);
}

TEST(CallerMemory, CopiesGoodMemoryAndRefusesBadWithoutFaulting) {
    Pages pages;
    Pages readOnly(false);
    const std::uint8_t bytes[3] = {1, 2, 3};
    EXPECT_EQ(CopyToCaller(pages.Last(3), bytes, 3), 0);
    std::uint8_t back[3] = {};
    EXPECT_EQ(CopyFromCaller(back, pages.Last(3), 3), 0);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(CopyFromCaller(back, pages.Last(2), 3), -EFAULT) << "the last byte is unmapped";
    EXPECT_EQ(CopyToCaller(pages.Last(2), bytes, 3), -EFAULT);
    EXPECT_EQ(CopyToCaller(readOnly.Start(), bytes, 1), -EFAULT);
    EXPECT_EQ(CopyFromCaller(back, readOnly.Start(), 1), 0);
    EXPECT_EQ(CopyFromCaller(back, nullptr, 1), -EFAULT);
    EXPECT_EQ(CopyFromCaller(back, nullptr, 0), 0);
}

// One call with a bad address in it: the result and what reached the wire.
struct HostileCase {
    const char* name;
    std::function<long(Client&, Pages& unmapped, Pages& readOnly)> call;
    std::string wire;  // "" where the bad address is found before anything is sent
};

class HostilePointers : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePointers, GiveEfaultAsI2cDevDoes) {
    const HostileCase& c = GetParam();
    BoardClient board;
    ASSERT_EQ(board.OpenClient().Ioctl(I2C_SLAVE, kRtc), 0);
    Pages pages;
    Pages readOnly(false);
    EXPECT_EQ(c.call(board.OpenClient(), pages, readOnly), -EFAULT);
    EXPECT_EQ(board.Wire(), c.wire);
    // The client goes on as before.
    std::uint8_t byte = 0;
    EXPECT_EQ(board.OpenClient().Read(&byte, 1), 1);
}

i2c_msg ReadMessage(std::uint8_t* buffer, std::uint16_t length = 1) {
    return {kRtc, I2C_M_RD, length, buffer};
}

long RdwrOf(Client& client, i2c_msg* messages, __u32 count) {
    i2c_rdwr_ioctl_data transfer{messages, count};
    return client.Ioctl(I2C_RDWR, Arg(&transfer));
}

long SmbusOf(Client& client, std::uint8_t readWrite, std::uint32_t size, void* data) {
    return Smbus(client, readWrite, kRam, size, static_cast<i2c_smbus_data*>(data));
}

const HostileCase kHostile[] = {
    {"FuncsResultUnmapped",
     [](Client& c, Pages& p, Pages&) { return c.Ioctl(I2C_FUNCS, Arg(p.Unmapped())); }, ""},
    {"FuncsResultReadOnly",
     [](Client& c, Pages&, Pages& r) { return c.Ioctl(I2C_FUNCS, Arg(r.Start())); }, ""},
    {"RdwrArgumentUnmapped",
     [](Client& c, Pages& p, Pages&) { return c.Ioctl(I2C_RDWR, Arg(p.Unmapped())); }, ""},
    {"RdwrMessagesUnmapped",
     [](Client& c, Pages& p, Pages&) {
         return RdwrOf(c, reinterpret_cast<i2c_msg*>(p.Unmapped()), 1);
     },
     ""},
    {"RdwrSecondMessageUnmapped",
     [](Client& c, Pages& p, Pages&) {
         auto* messages = reinterpret_cast<i2c_msg*>(p.Last(sizeof(i2c_msg)));
         std::uint8_t byte = 0;
         *messages = ReadMessage(&byte);
         return RdwrOf(c, messages, 2);
     },
     ""},
    {"RdwrWriteBufferUnmapped",
     [](Client& c, Pages& p, Pages&) {
         i2c_msg message{kRtc, 0, 2, p.Last(1)};
         return RdwrOf(c, &message, 1);
     },
     ""},
    {"RdwrReadBufferReadOnly",
     [](Client& c, Pages&, Pages& r) {
         i2c_msg message = ReadMessage(r.Start());
         return RdwrOf(c, &message, 1);
     },
     "S Wd1 R- P"},
    {"SmbusArgumentUnmapped",
     [](Client& c, Pages& p, Pages&) { return c.Ioctl(I2C_SMBUS, Arg(p.Unmapped())); }, ""},
    {"SmbusWriteDataUnmapped",
     [](Client& c, Pages& p, Pages&) {
         return SmbusOf(c, I2C_SMBUS_WRITE, I2C_SMBUS_BYTE_DATA, p.Unmapped());
     },
     ""},
    {"SmbusReadDataReadOnly",
     [](Client& c, Pages&, Pages& r) {
         return SmbusOf(c, I2C_SMBUS_READ, I2C_SMBUS_BYTE_DATA, r.Start());
     },
     "S Wd0 W08 S Wd1 R- P"},
    {"SmbusBlockShorterThanItsSize",
     [](Client& c, Pages& p, Pages&) {
         return SmbusOf(c, I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_DATA, p.Last(2));
     },
     ""},
    {"ReadBufferReadOnly",
     [](Client& c, Pages&, Pages& r) { return c.Read(r.Start(), 1); }, "S Wd1 R- P"},
    {"WriteBufferUnmapped",
     [](Client& c, Pages& p, Pages&) { return c.Write(p.Last(1), 2); }, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, HostilePointers, testing::ValuesIn(kHostile), test::CaseName());

TEST(CallerMemory, NoArgumentNeedsAnAlignment) {
    BoardClient board;
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    board.FillRam({0x5A, 0x6B});
    // Every structure one byte off its alignment, as a Python buffer may be.
    alignas(16) std::uint8_t space[512] = {};
    std::uint8_t* odd = space + 1;

    ASSERT_EQ(client.Ioctl(I2C_FUNCS, Arg(odd)), 0);
    unsigned long funcs = 0;
    std::memcpy(&funcs, odd, sizeof funcs);
    EXPECT_EQ(funcs, kFunctionality);

    std::uint8_t* data = odd + 16;  // an i2c_smbus_data
    i2c_smbus_ioctl_data call{I2C_SMBUS_READ, kRam, I2C_SMBUS_WORD_DATA,
                              reinterpret_cast<i2c_smbus_data*>(data)};
    std::uint8_t* callSpace = odd + 64;
    std::memcpy(callSpace, &call, sizeof call);
    ASSERT_EQ(client.Ioctl(I2C_SMBUS, Arg(callSpace)), 0);
    EXPECT_EQ((std::vector<std::uint8_t>{data[0], data[1]}), (std::vector<std::uint8_t>{0x5A, 0x6B}));

    std::uint8_t reg = kRam;
    std::uint8_t* in = odd + 128;
    const i2c_msg messages[2] = {{kRtc, 0, 1, &reg}, {kRtc, I2C_M_RD, 2, in}};
    std::uint8_t* messageSpace = odd + 160;
    std::memcpy(messageSpace, messages, sizeof messages);
    const i2c_rdwr_ioctl_data transfer{reinterpret_cast<i2c_msg*>(messageSpace), 2};
    std::uint8_t* transferSpace = odd + 256;
    std::memcpy(transferSpace, &transfer, sizeof transfer);
    ASSERT_EQ(client.Ioctl(I2C_RDWR, Arg(transferSpace)), 2);
    EXPECT_EQ((std::vector<std::uint8_t>{in[0], in[1]}), (std::vector<std::uint8_t>{0x5A, 0x6B}));
}

// i2c-dev copies 1 byte for the byte sizes and 2 for the word ones: data that ends right there
// is enough.
TEST(CallerMemory, SmbusTouchesOnlyTheBytesOfItsSize) {
    BoardClient board;
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    board.FillRam({0x5A, 0x6B});
    Pages pages;
    EXPECT_EQ(SmbusOf(client, I2C_SMBUS_READ, I2C_SMBUS_BYTE_DATA, pages.Last(1)), 0);
    EXPECT_EQ(*pages.Last(1), 0x5A);
    EXPECT_EQ(SmbusOf(client, I2C_SMBUS_READ, I2C_SMBUS_WORD_DATA, pages.Last(2)), 0);
    EXPECT_EQ(pages.Last(2)[1], 0x6B);
    *pages.Last(1) = 0x77;
    EXPECT_EQ(SmbusOf(client, I2C_SMBUS_WRITE, I2C_SMBUS_BYTE_DATA, pages.Last(1)), 0);
    EXPECT_EQ(board.Wire(), "S Wd0 W08 S Wd1 R- P S Wd0 W08 S Wd1 R+ R- P S Wd0 W08 W77 P");
}

// A board silent to every command: the calls that meet the silence give ETIMEDOUT; once four
// exchanges in a row went without a byte, every transfer fails at once with EIO and sends
// nothing, while the calls that need no board still work.
TEST(StoppedBoard, FailsEveryLaterTransferAtOnce) {
    sim::SimConfig config = WithTenBitClock();
    config.commandFault = sim::CommandFault::NoReply;
    BoardClient board(config);
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    std::uint8_t byte = 0;
    std::string why;
    std::vector<long> results;
    for (int call = 0; call < 4; ++call) {
        results.push_back(client.Read(&byte, 1, &why));
    }
    EXPECT_EQ(results.front(), -ETIMEDOUT);
    EXPECT_EQ(results.back(), -EIO);
    EXPECT_NE(std::find(results.begin(), results.end(), -EIO), results.begin() + 1)
        << "a single silent exchange is not yet a stopped board";
    EXPECT_EQ(why, kStoppedWords);
    board.Wire();

    i2c_smbus_data data{};
    EXPECT_EQ(Smbus(client, I2C_SMBUS_READ, kRam, I2C_SMBUS_BYTE_DATA, &data), -EIO);
    std::uint8_t reg = kRam;
    i2c_msg message{kRtc, 0, 1, &reg};
    EXPECT_EQ(client.Rdwr({&message, 1}), -EIO);
    EXPECT_EQ(client.Write(&reg, 1), -EIO);
    EXPECT_EQ(board.Wire(), "") << "nothing more is sent to a stopped board";
    EXPECT_EQ(client.Ioctl(I2C_SLAVE, kEeprom), 0);
}

// Silence that ends before the fourth exchange in a row is no stopped board.
TEST(StoppedBoard, AnAnswerInBetweenStartsTheCountAgain) {
    sim::SimConfig config = WithTenBitClock();
    config.commandFault = sim::CommandFault::NoReply;
    config.faultAt = {1, 2, 3, 5, 6, 7};  // three silent, one answer, three silent
    BoardClient board(config);
    Client& client = board.OpenClient();
    ASSERT_EQ(client.Ioctl(I2C_SLAVE, kRtc), 0);
    std::uint8_t byte = 0;
    for (int call = 0; call < 6; ++call) {
        EXPECT_NE(client.Read(&byte, 1), -EIO) << "call " << call;
    }
    EXPECT_EQ(client.Read(&byte, 1), 1);
}

}  // namespace
}  // namespace vorn::i2cdev
