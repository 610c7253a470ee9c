// The bus's routing of start, address, write, read, stop and reset to its devices.
#include "sim/Bus.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::sim {
namespace {

// Records what the bus asks of it, so the routing shows in the trace.
class ScriptedDevice final : public Device {
  public:
    // Keeps a reference, so the string must outlast every call the bus makes on this device.
    explicit ScriptedDevice(std::string& trace) : m_trace(trace) {}
    bool busy = false;
    // The letter is recorded before the answer is given, so a refused selection shows in the trace
    // too.
    bool Select(bool read) override {
        m_trace += read ? "R" : "W";
        return !busy;
    }
    bool Write(std::uint8_t byte) override {
        // The byte is written in decimal: 7 becomes "w7".
        m_trace += "w" + std::to_string(byte);
        return true;
    }
    std::uint8_t Read() override {
        m_trace += "r";
        // Counts up from 0x10, so the value tells how many reads reached the device before this
        // one.
        return next++;
    }
    // "P" marks a stop and "S" a repeated start that ends the device's part in the transfer.
    void End(bool stop) override { m_trace += stop ? "P" : "S"; }
    void Reset() override { m_trace += "X"; }
    std::uint8_t next = 0x10;

  private:
    std::string& m_trace;
};

constexpr std::uint8_t kAddress = 0x50;

class BusTest : public ::testing::Test {
  protected:
    BusTest() {
        auto owned = std::make_unique<ScriptedDevice>(m_trace);
        // Taken before the move, which hands ownership to the bus and leaves owned empty. The raw
        // pointer stays usable only as long as the bus keeps the device.
        m_device = owned.get();
        EXPECT_TRUE(m_bus.Attach(kAddress, std::move(owned)));
    }
    // Declared ahead of m_bus, so it is destroyed after the bus and the device that refers to it.
    std::string m_trace;
    ScriptedDevice* m_device = nullptr;
    Bus m_bus;
};

// The lowest bit of an address byte is the read bit, so a device address must be even: 0x51 is
// refused, and 0x52 is the next free one.
TEST_F(BusTest, RejectsOddAndTakenAddresses) {
    EXPECT_FALSE(m_bus.Attach(kAddress, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_FALSE(m_bus.Attach(kAddress + 1, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_TRUE(m_bus.Attach(kAddress + 2, std::make_unique<ScriptedDevice>(m_trace)));
}

TEST_F(BusTest, WriteTransactionReachesTheAddressedDevice) {
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress));
    EXPECT_TRUE(m_bus.Write(7));
    m_bus.Stop();
    // The address byte shows as the "W" of the selection, not as a data byte, and the start itself
    // leaves no mark.
    EXPECT_EQ(m_trace, "Ww7P");
}

TEST_F(BusTest, RepeatedStartTurnsToReadAndMasterNackReleasesTheBus) {
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress));
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress | kReadBit));
    EXPECT_EQ(m_bus.Read(true), 0x10);
    EXPECT_EQ(m_bus.Read(false), 0x11);
    // After the NACK the device no longer drives: the pulled-up line reads high.
    EXPECT_EQ(m_bus.Read(true), kReleasedBus);
    m_bus.Stop();
    // Three reads were made but only two "r" appear: after the NACK the bus answers by itself. The
    // device still hears of the stop.
    EXPECT_EQ(m_trace, "WSRrrP");
}

TEST_F(BusTest, NobodyAcknowledgesOutsideAWriteToAPresentDevice) {
    EXPECT_FALSE(m_bus.Write(kAddress)) << "no start";
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(0x52)) << "absent address";
    EXPECT_FALSE(m_bus.Write(0x01)) << "data after an unacknowledged address";
    EXPECT_EQ(m_bus.Read(true), kReleasedBus);
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress | kReadBit));
    EXPECT_FALSE(m_bus.Write(0x01)) << "write while the device is sending";
    // None of the refused writes reached the device, nor did the second start, since nothing was
    // selected at that point.
    EXPECT_EQ(m_trace, "R");
}

TEST_F(BusTest, BusyDeviceIsNotSelected) {
    m_device->busy = true;
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(kAddress));
    EXPECT_FALSE(m_bus.Write(0x01));
    m_bus.Stop();
    EXPECT_EQ(m_trace, "W") << "a device that refused its address takes no part in the stop";
}

// The reset reaches the device as "X" with no "P" or "S", because the transaction is dropped and
// not ended.
TEST_F(BusTest, ResetDropsTheTransaction) {
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress | kReadBit));
    m_bus.Reset();
    EXPECT_EQ(m_bus.Read(true), kReleasedBus);
    EXPECT_FALSE(m_bus.Write(kAddress)) << "an address needs a new start after reset";
    EXPECT_EQ(m_trace, "RX");
}

// Two 10-bit devices share the high bits 10 (first byte f4) and a 7-bit device sits at 0x50.
class TenBitBusTest : public BusTest {
  protected:
    // The high bits of 0x2A5 are 10 and its low byte is A5. The high bits go into the first byte
    // above the read bit, giving 0xF4, and the neighbour 0x2A6 differs only in the low byte.
    static constexpr std::uint16_t kTenBit = 0x2A5;
    static constexpr std::uint16_t kNeighbour = 0x2A6;
    static constexpr std::uint8_t kFirst = 0xF4;  // 11110 10 0
    static constexpr std::uint8_t kLow = 0xA5;
    TenBitBusTest() {
        EXPECT_TRUE(m_bus.AttachTenBit(kTenBit, std::make_unique<ScriptedDevice>(m_tenBitTrace)));
        EXPECT_TRUE(m_bus.AttachTenBit(kNeighbour, std::make_unique<ScriptedDevice>(m_neighbour)));
    }
    std::string m_tenBitTrace;
    std::string m_neighbour;
};

TEST_F(TenBitBusTest, FirstByteMatchesTheHighBitsAndTheLowByteSelectsOne) {
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst));
    EXPECT_TRUE(m_bus.Write(kLow));
    EXPECT_TRUE(m_bus.Write(7));
    m_bus.Stop();
    // Two address bytes give a single "W": the device is selected only once the low byte has
    // completed its address.
    EXPECT_EQ(m_tenBitTrace, "Ww7P");
    EXPECT_EQ(m_neighbour, "");

    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(0xF2)) << "no device has the high bits 01";
    m_bus.Start();
    // Acknowledged because both devices have these high bits, although the low byte that follows
    // fits neither. The unchanged traces show that no device was selected.
    EXPECT_TRUE(m_bus.Write(kFirst));
    EXPECT_FALSE(m_bus.Write(0xA7)) << "no device completes the address";
    EXPECT_FALSE(m_bus.Write(7));
    m_bus.Stop();
    EXPECT_EQ(m_tenBitTrace, "Ww7P");
    EXPECT_EQ(m_neighbour, "");
}

// The read byte carries only the high bits, which both devices share, so the bus must remember
// which one was selected. Each repeated start adds "S" and each read byte "R", without the low
// byte being sent again.
TEST_F(TenBitBusTest, RepeatedStartWithTheReadByteAddressesTheDeviceSelectedLast) {
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst));
    EXPECT_TRUE(m_bus.Write(kLow));
    EXPECT_TRUE(m_bus.Write(3));
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst | kReadBit));
    EXPECT_EQ(m_bus.Read(false), 0x10);
    // It stays addressed across further repeated starts until the stop.
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst | kReadBit));
    EXPECT_EQ(m_bus.Read(false), 0x11);
    m_bus.Stop();
    EXPECT_EQ(m_tenBitTrace, "Ww3SRrSRrP");
    EXPECT_EQ(m_neighbour, "");
}

// Three ways to lack a remembered device: none addressed yet, a stop since then, or a 7-bit device
// addressed in between. The last leaves "WS" in the 7-bit trace, as the repeated start ends its
// part before the read byte is refused.
TEST_F(TenBitBusTest, ReadByteAloneAddressesNobody) {
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(kFirst | kReadBit)) << "no 10-bit address since the start";

    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst));
    EXPECT_TRUE(m_bus.Write(kLow));
    m_bus.Stop();
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(kFirst | kReadBit)) << "the stop ended the addressing";

    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kFirst));
    EXPECT_TRUE(m_bus.Write(kLow));
    m_bus.Start();
    EXPECT_TRUE(m_bus.Write(kAddress));
    m_bus.Start();
    EXPECT_FALSE(m_bus.Write(kFirst | kReadBit)) << "another device was addressed in between";
    m_bus.Stop();
    EXPECT_EQ(m_tenBitTrace, "WPWS");
    EXPECT_EQ(m_trace, "WS");
}

// Ten bits end at 0x3FF, so 0x400 is out of range. A 7-bit address may not equal the first byte of
// a 10-bit device, whichever of the two is attached first. 0x3A5 shares its low byte with kTenBit
// but has the high bits 11, so its first byte is f6 and nothing clashes.
TEST_F(TenBitBusTest, AddressesOutOfRangeTakenOrClashingWithASevenBitDeviceAreRefused) {
    EXPECT_FALSE(m_bus.AttachTenBit(0x400, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_FALSE(m_bus.AttachTenBit(kTenBit, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_FALSE(m_bus.Attach(kFirst, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_TRUE(m_bus.Attach(0xF0, std::make_unique<ScriptedDevice>(m_trace)));
    EXPECT_FALSE(m_bus.AttachTenBit(0x0A5, std::make_unique<ScriptedDevice>(m_trace)))
        << "its first byte f0 is the 7-bit device's address";
    EXPECT_TRUE(m_bus.AttachTenBit(0x3A5, std::make_unique<ScriptedDevice>(m_trace)));
}

}  // namespace
}  // namespace vorn::sim
