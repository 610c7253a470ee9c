// The EEPROM's page writes, write cycle and address counter, driven over the bus.
#include "sim/Eeprom.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/Bus.h"
#include "tests/sim/BusMaster.h"
#include "tests/sim/FakeClock.h"

namespace vorn::sim {
namespace {

// Drives a simulated EEPROM with whole bus transactions and checks what ends up in its memory and
// when it answers. The bus owns the device, while the fixture keeps a plain pointer so that a test
// can inspect single bytes without bus traffic. Time stands still until a test advances the fake
// clock, so after a page write the device stays busy until kCycle has been added. A test that
// reads over the bus after writing must advance the clock first; one that looks through the
// pointer need not.
constexpr std::uint8_t kAddress = 0xA0;
constexpr std::chrono::milliseconds kCycle{5};

class EepromTest : public ::testing::Test {
  protected:
    EepromTest() {
        auto owned = std::make_unique<Eeprom>(m_clock, kCycle);
        m_eeprom = owned.get();
        m_bus.Attach(kAddress, std::move(owned));
    }

    // A complete page write: start, address, word address, data, stop.
    void WriteAt(std::uint8_t word, std::vector<std::uint8_t> data) {
        data.insert(data.begin(), word);
        test::WriteTransaction(m_bus, kAddress, data);
    }
    std::vector<std::uint8_t> ReadCurrent(std::size_t count) {
        return test::ReadTransaction(m_bus, kAddress, count);
    }
    // A random read: the word address is written, then a repeated start turns to reading.
    std::vector<std::uint8_t> ReadAt(std::uint8_t word, std::size_t count) {
        return test::ReadFrom(m_bus, kAddress, word, count);
    }
    bool Acknowledges() {
        m_bus.Start();
        const bool ack = m_bus.Write(kAddress);
        m_bus.Stop();
        return ack;
    }

    test::FakeClock m_clock;
    Bus m_bus;
    Eeprom* m_eeprom = nullptr;
};

TEST_F(EepromTest, StartsErasedAndReadsBackARandomRead) {
    EXPECT_EQ(ReadAt(0x40, 2), (std::vector<std::uint8_t>{kEepromErased, kEepromErased}));
    WriteAt(0x42, {0x5A, 0xA5});
    m_clock.Advance(kCycle);
    EXPECT_EQ(ReadAt(0x42, 2), (std::vector<std::uint8_t>{0x5A, 0xA5}));
    EXPECT_EQ(ReadAt(0x41, 1), (std::vector<std::uint8_t>{kEepromErased}));
}

TEST_F(EepromTest, PageWriteWrapsInsideItsPage) {
    WriteAt(0x0E, {1, 2, 3, 4});
    EXPECT_EQ(m_eeprom->At(0x0E), 1);
    EXPECT_EQ(m_eeprom->At(0x0F), 2);
    EXPECT_EQ(m_eeprom->At(0x08), 3);
    EXPECT_EQ(m_eeprom->At(0x09), 4);
    EXPECT_EQ(m_eeprom->At(0x10), kEepromErased) << "the next page is not touched";
}

TEST_F(EepromTest, MoreThanAPageOverwritesTheStartOfTheWrite) {
    WriteAt(0x20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(m_eeprom->At(0x20), 8);
    EXPECT_EQ(m_eeprom->At(0x21), 9);
    EXPECT_EQ(m_eeprom->At(0x22), 2);
    EXPECT_EQ(m_eeprom->At(0x28), kEepromErased);
}

TEST_F(EepromTest, DataTakesEffectAtStopAndARepeatedStartAbortsIt) {
    m_bus.Start();
    m_bus.Write(kAddress);
    m_bus.Write(0x30);
    m_bus.Write(0x11);
    EXPECT_EQ(m_eeprom->At(0x30), kEepromErased) << "nothing is written before the stop";
    m_bus.Start();
    m_bus.Stop();
    EXPECT_EQ(m_eeprom->At(0x30), kEepromErased);
    EXPECT_TRUE(Acknowledges()) << "an aborted write starts no write cycle";
}

TEST_F(EepromTest, IgnoresItsAddressDuringTheWriteCycle) {
    WriteAt(0x00, {0x42});
    EXPECT_FALSE(Acknowledges());
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(kAddress | kReadBit)) << "reads are refused too";
    m_bus.Stop();
    m_clock.Advance(kCycle - std::chrono::microseconds(1));
    EXPECT_FALSE(Acknowledges());
    m_clock.Advance(std::chrono::microseconds(1));
    EXPECT_TRUE(Acknowledges());
}

TEST_F(EepromTest, SettingTheAddressAloneStartsNoWriteCycle) {
    WriteAt(0x10, {});
    EXPECT_TRUE(Acknowledges());
}

TEST_F(EepromTest, SequentialReadCountsOnAndWrapsAtTheEnd) {
    WriteAt(0xF8, {0, 1, 2, 3, 4, 5, 6, 0x77});
    m_clock.Advance(kCycle);
    WriteAt(0x00, {0x88});
    m_clock.Advance(kCycle);
    EXPECT_EQ(ReadAt(0xFE, 3), (std::vector<std::uint8_t>{6, 0x77, 0x88}));
    EXPECT_EQ(ReadCurrent(1), (std::vector<std::uint8_t>{kEepromErased}))
        << "a current-address read goes on from where the last one stopped (0x01)";
}

TEST_F(EepromTest, ResetDuringAWriteDropsItsData) {
    m_bus.Start();
    m_bus.Write(kAddress);
    m_bus.Write(0x50);
    m_bus.Write(0x12);
    m_bus.Reset();
    m_bus.Stop();
    EXPECT_EQ(m_eeprom->At(0x50), kEepromErased);
}

}  // namespace
}  // namespace vorn::sim
