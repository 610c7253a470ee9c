// The bus's routing of start, address, write, read, stop and reset to its devices.
#include "sim/Bus.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::sim {
namespace {

// Records what the bus asks of it, so the routing shows in the trace.
class ScriptedDevice final : public Device {
  public:
    explicit ScriptedDevice(std::string& trace) : m_trace(trace) {}
    bool busy = false;
    // Traces the request before answering it, so a refused address still shows as W or R.
    bool Select(bool read) override {
        m_trace += read ? "R" : "W";
        return !busy;
    }
    bool Write(std::uint8_t byte) override {
        m_trace += "w" + std::to_string(byte);
        return true;
    }
    // Successive reads give 0x10, 0x11 and so on, so a test can tell which read a byte came from.
    std::uint8_t Read() override {
        m_trace += "r";
        return next++;
    }
    // P marks an end by stop, S an end by repeated start.
    void End(bool stop) override { m_trace += stop ? "P" : "S"; }
    void Reset() override { m_trace += "X"; }
    std::uint8_t next = 0x10;

  private:
    std::string& m_trace;
};

constexpr std::uint8_t kAddress = 0x50;

// Attaches one device at 0x50. The bus owns it; device is a plain pointer, taken before the move
// and valid while the bus keeps the device. trace is declared before bus, so it outlives this
// device, which holds a reference to it.
class BusTest : public ::testing::Test {
  protected:
    BusTest() {
        auto owned = std::make_unique<ScriptedDevice>(trace);
        device = owned.get();
        EXPECT_TRUE(bus.Attach(kAddress, std::move(owned)));
    }
    std::string trace;
    ScriptedDevice* device = nullptr;
    Bus bus;
};

// Addresses are given as the byte that opens a write, whose low bit is the read flag: 0x50 is
// taken, 0x51 is odd, 0x52 is free.
TEST_F(BusTest, RejectsOddAndTakenAddresses) {
    EXPECT_FALSE(bus.Attach(kAddress, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_FALSE(bus.Attach(kAddress + 1, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_TRUE(bus.Attach(kAddress + 2, std::make_unique<ScriptedDevice>(trace)));
}

TEST_F(BusTest, WriteTransactionReachesTheAddressedDevice) {
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress));
    EXPECT_TRUE(bus.Write(7));
    bus.Stop();
    // The address byte shows as W alone, since the bus consumes it and hands on just the data.
    EXPECT_EQ(trace, "Ww7P");
}

TEST_F(BusTest, RepeatedStartTurnsToReadAndMasterNackReleasesTheBus) {
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress));
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress | kReadBit));
    EXPECT_EQ(bus.Read(true), 0x10);
    EXPECT_EQ(bus.Read(false), 0x11);
    // After the NACK the device no longer drives: the pulled-up line reads high.
    EXPECT_EQ(bus.Read(true), kReleasedBus);
    bus.Stop();
    // The third read leaves no r because the bus answers it without the device, yet the NACKed
    // device is still told of the stop.
    EXPECT_EQ(trace, "WSRrrP");
}

TEST_F(BusTest, NobodyAcknowledgesOutsideAWriteToAPresentDevice) {
    EXPECT_FALSE(bus.Write(kAddress)) << "no start";
    bus.Start();
    EXPECT_FALSE(bus.Write(0x52)) << "absent address";
    EXPECT_FALSE(bus.Write(0x01)) << "data after an unacknowledged address";
    EXPECT_EQ(bus.Read(true), kReleasedBus);
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress | kReadBit));
    EXPECT_FALSE(bus.Write(0x01)) << "write while the device is sending";
    // Only the accepted read address reached the device; the bus refused the write during sending
    // without passing it on.
    EXPECT_EQ(trace, "R");
}

TEST_F(BusTest, BusyDeviceIsNotSelected) {
    device->busy = true;
    bus.Start();
    EXPECT_FALSE(bus.Write(kAddress));
    EXPECT_FALSE(bus.Write(0x01));
    bus.Stop();
    EXPECT_EQ(trace, "W") << "a device that refused its address takes no part in the stop";
}

TEST_F(BusTest, ResetDropsTheTransaction) {
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress | kReadBit));
    bus.Reset();
    EXPECT_EQ(bus.Read(true), kReleasedBus);
    EXPECT_FALSE(bus.Write(kAddress)) << "an address needs a new start after reset";
    EXPECT_EQ(trace, "RX");
}

// Two 10-bit devices share the high bits 10 (first byte f4) and a 7-bit device sits at 0x50.
class TenBitBusTest : public BusTest {
  protected:
    // 0x2A5 is 10 1010 0101 in binary: the top two bits go into the first byte, 0xF0 | (2 << 1) =
    // 0xF4, and the lower eight are the second byte, 0xA5. The neighbour differs only in that
    // second byte.
    static constexpr std::uint16_t kTenBit = 0x2A5;
    static constexpr std::uint16_t kNeighbour = 0x2A6;
    static constexpr std::uint8_t kFirst = 0xF4;  // 11110 10 0
    static constexpr std::uint8_t kLow = 0xA5;
    TenBitBusTest() {
        EXPECT_TRUE(bus.AttachTenBit(kTenBit, std::make_unique<ScriptedDevice>(tenBitTrace)));
        EXPECT_TRUE(bus.AttachTenBit(kNeighbour, std::make_unique<ScriptedDevice>(neighbour)));
    }
    std::string tenBitTrace;
    std::string neighbour;
};

// The first byte is acknowledged on behalf of both devices but selects neither; W appears once the
// low byte picks one.
TEST_F(TenBitBusTest, FirstByteMatchesTheHighBitsAndTheLowByteSelectsOne) {
    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst));
    EXPECT_TRUE(bus.Write(kLow));
    EXPECT_TRUE(bus.Write(7));
    bus.Stop();
    EXPECT_EQ(tenBitTrace, "Ww7P");
    EXPECT_EQ(neighbour, "");

    bus.Start();
    EXPECT_FALSE(bus.Write(0xF2)) << "no device has the high bits 01";
    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst));
    // 0xA7 is neither 0xA5 nor 0xA6, so the address fails at its second byte and both traces stay
    // as they were.
    EXPECT_FALSE(bus.Write(0xA7)) << "no device completes the address";
    EXPECT_FALSE(bus.Write(7));
    bus.Stop();
    EXPECT_EQ(tenBitTrace, "Ww7P");
    EXPECT_EQ(neighbour, "");
}

// The read byte 0xF5 carries only the two high bits, which the neighbour shares, so the bus has to
// remember which device was selected last. A NACKed read does not make it forget.
TEST_F(TenBitBusTest, RepeatedStartWithTheReadByteAddressesTheDeviceSelectedLast) {
    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst));
    EXPECT_TRUE(bus.Write(kLow));
    EXPECT_TRUE(bus.Write(3));
    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst | kReadBit));
    EXPECT_EQ(bus.Read(false), 0x10);
    // It stays addressed across further repeated starts until the stop.
    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst | kReadBit));
    EXPECT_EQ(bus.Read(false), 0x11);
    bus.Stop();
    EXPECT_EQ(tenBitTrace, "Ww3SRrSRrP");
    EXPECT_EQ(neighbour, "");
}

TEST_F(TenBitBusTest, ReadByteAloneAddressesNobody) {
    bus.Start();
    EXPECT_FALSE(bus.Write(kFirst | kReadBit)) << "no 10-bit address since the start";

    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst));
    EXPECT_TRUE(bus.Write(kLow));
    bus.Stop();
    bus.Start();
    EXPECT_FALSE(bus.Write(kFirst | kReadBit)) << "the stop ended the addressing";

    bus.Start();
    EXPECT_TRUE(bus.Write(kFirst));
    EXPECT_TRUE(bus.Write(kLow));
    bus.Start();
    EXPECT_TRUE(bus.Write(kAddress));
    bus.Start();
    EXPECT_FALSE(bus.Write(kFirst | kReadBit)) << "another device was addressed in between";
    bus.Stop();
    // The two complete 10-bit addressings give one W each, ended first by the stop and then by a
    // repeated start; the refused read bytes add no R.
    EXPECT_EQ(tenBitTrace, "WPWS");
    EXPECT_EQ(trace, "WS");
}

TEST_F(TenBitBusTest, AddressesOutOfRangeTakenOrClashingWithASevenBitDeviceAreRefused) {
    EXPECT_FALSE(bus.AttachTenBit(0x400, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_FALSE(bus.AttachTenBit(kTenBit, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_FALSE(bus.Attach(kFirst, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_TRUE(bus.Attach(0xF0, std::make_unique<ScriptedDevice>(trace)));
    EXPECT_FALSE(bus.AttachTenBit(0x0A5, std::make_unique<ScriptedDevice>(trace)))
        << "its first byte f0 is the 7-bit device's address";
    // High bits 11 give the first byte 0xF6, which no 7-bit device holds. Sharing the low byte
    // 0xA5 with kTenBit is no clash, because the whole address differs.
    EXPECT_TRUE(bus.AttachTenBit(0x3A5, std::make_unique<ScriptedDevice>(trace)));
}

}  // namespace
}  // namespace vorn::sim
