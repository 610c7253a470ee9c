// The i2c-stub chip's registers and pointer, driven over the bus as i2c-tools and smbus2 drive
// them through the kernel's SMBus emulation: every case is a run of SMBus transfers, the bytes the
// reads gave, and where the pointer is at the end (what the next receive byte reads).
#include "sim/RegisterStub.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "sim/Bus.h"
#include "tests/sim/BusMaster.h"
#include "tests/support/CaseName.h"

namespace vorn::sim {
namespace {

using vorn::test::PrintTo;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAddress = 0xA0;

enum class Op {
    Quick,        // the address alone
    SendByte,     // the register alone
    WriteAt,      // the register, then the data (byte data, word, I2C block)
    ReadAt,       // the register, a repeated start, then count bytes
    ReceiveByte,  // a read without a register
};

struct Step {
    Op op;
    std::uint8_t reg = 0;
    Bytes data{};
    std::size_t count = 0;
};

struct StubCase {
    std::string_view name;
    std::vector<Step> steps;
    Bytes read;  // what every read gave, one after the other
    std::uint8_t pointer;
};

const StubCase kCases[] = {
    {"StartsWithEveryRegisterZero",
     {{Op::ReadAt, 0x00, {}, 4}, {Op::ReadAt, 0xFC, {}, 4}},
     {0, 0, 0, 0, 0, 0, 0, 0},
     0x00},
    {"SendByteSetsThePointer",
     {{Op::WriteAt, 0x40, {0x5A}}, {Op::SendByte, 0x40}, {Op::ReceiveByte}},
     {0x5A},
     0x41},
    {"ByteWrittenMovesThePointerPastIt",
     {{Op::WriteAt, 0x11, {0x22}}, {Op::WriteAt, 0x10, {0x11}}, {Op::ReceiveByte}},
     {0x22},
     0x12},
    {"ByteReadMovesThePointerPastIt",
     {{Op::WriteAt, 0x21, {0x77}}, {Op::ReadAt, 0x20, {}, 1}, {Op::ReceiveByte}},
     {0x00, 0x77},
     0x22},
    {"WordWrittenLeavesThePointer",
     {{Op::SendByte, 0x05}, {Op::WriteAt, 0x30, {0x34, 0x12}}, {Op::ReadAt, 0x30, {}, 2}},
     {0x34, 0x12},
     0x05},
    {"BlockWrittenLeavesThePointer",
     {{Op::SendByte, 0x05}, {Op::WriteAt, 0x30, {1, 2, 3}}, {Op::ReceiveByte}},
     {0x00},
     0x06},
    {"BlockReadLeavesThePointer",
     {{Op::WriteAt, 0x06, {0x66}}, {Op::SendByte, 0x06}, {Op::ReadAt, 0x30, {}, 3},
      {Op::ReceiveByte}},
     {0, 0, 0, 0x66},
     0x07},
    {"ReceiveByteRunsFromTheLastRegisterToTheFirst",
     {{Op::WriteAt, 0xFF, {0xF1}}, {Op::WriteAt, 0x00, {0x01}}, {Op::SendByte, 0xFF},
      {Op::ReceiveByte}, {Op::ReceiveByte}},
     {0xF1, 0x01},
     0x01},
    // i2c-stub cuts a block at the last register: smbus2 reads zeros past it.
    {"BlockStopsAtTheLastRegister",
     {{Op::WriteAt, 0xFE, {1, 2, 3, 4}}, {Op::ReadAt, 0xFC, {}, 8}},
     {0, 0, 1, 2, 0, 0, 0, 0},
     0x00},
    {"QuickCommandLeavesThePointer",
     {{Op::SendByte, 0x07}, {Op::Quick}},
     {},
     0x07},
};

class RegisterStubTest : public ::testing::TestWithParam<StubCase> {
  protected:
    RegisterStubTest() {
        auto owned = std::make_unique<RegisterStub>();
        m_stub = owned.get();
        m_bus.Attach(kAddress, std::move(owned));
    }

    Bytes Run(const Step& step) {
        switch (step.op) {
            case Op::Quick:
                test::WriteTransaction(m_bus, kAddress, {});
                return {};
            case Op::SendByte:
                test::WriteTransaction(m_bus, kAddress, {step.reg});
                return {};
            case Op::WriteAt: {
                Bytes bytes{step.reg};
                bytes.insert(bytes.end(), step.data.begin(), step.data.end());
                test::WriteTransaction(m_bus, kAddress, bytes);
                return {};
            }
            case Op::ReadAt:
                return test::ReadFrom(m_bus, kAddress, step.reg, step.count);
            case Op::ReceiveByte:
                return test::ReadTransaction(m_bus, kAddress, 1);
        }
        return {};
    }

    Bus m_bus;
    RegisterStub* m_stub = nullptr;
};

TEST_P(RegisterStubTest, ReadsAndPointerAsI2cStubs) {
    Bytes read;
    for (const Step& step : GetParam().steps) {
        const Bytes got = Run(step);
        read.insert(read.end(), got.begin(), got.end());
    }
    EXPECT_EQ(read, GetParam().read);
    EXPECT_EQ(m_stub->Pointer(), GetParam().pointer);
}

INSTANTIATE_TEST_SUITE_P(Transfers, RegisterStubTest, testing::ValuesIn(kCases),
                         vorn::test::CaseName());

TEST(RegisterStubBusTest, AcknowledgesEveryByteAndKeepsThePointerOverABusReset) {
    Bus bus;
    auto owned = std::make_unique<RegisterStub>();
    RegisterStub* stub = owned.get();
    bus.Attach(kAddress, std::move(owned));
    test::WriteTransaction(bus, kAddress, {0x80});
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress));
    EXPECT_TRUE(bus.Write(0x90));
    bus.Reset();  // mid-transfer: it is dropped, the last pointer stays
    EXPECT_EQ(stub->Pointer(), 0x80);
    EXPECT_EQ(test::ReadTransaction(bus, kAddress, 1), Bytes{0x00});
    EXPECT_EQ(stub->Pointer(), 0x81);
}

}  // namespace
}  // namespace vorn::sim
