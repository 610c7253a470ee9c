// The clock's BCD time registers, their ticking, the halt bit, and its RAM.
#include "sim/RealTimeClock.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/Bus.h"
#include "tests/sim/BusMaster.h"
#include "tests/sim/FakeClock.h"

namespace vorn::sim {
namespace {

// Checks a simulated real-time clock through its registers, from BCD conversion to time keeping,
// halting and RAM. The fixture starts it two seconds before a new year, on a fake clock that moves
// only when a test advances it. Tests write and read registers over the bus, or read one directly
// through the pointer that is kept after the bus takes ownership.
constexpr std::uint8_t kAddress = 0xD0;
using std::chrono::seconds;

TEST(BcdTest, ConvertsBothWays) {
    for (const auto& [value, bcd] :
         {std::pair{0, 0x00}, {9, 0x09}, {10, 0x10}, {59, 0x59}, {99, 0x99}}) {
        EXPECT_EQ(ToBcd(value), bcd) << value;
        EXPECT_EQ(FromBcd(static_cast<std::uint8_t>(bcd)), value) << bcd;
    }
}

// 2023-12-31 23:59:58, a Sunday.
std::tm NewYearsEve() {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so December is 11.
    tm.tm_year = 2023 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
    tm.tm_wday = 0;
    return tm;
}

class RealTimeClockTest : public ::testing::Test {
  protected:
    RealTimeClockTest() {
        auto owned = std::make_unique<RealTimeClock>(m_clock, NewYearsEve());
        m_rtc = owned.get();
        m_bus.Attach(kAddress, std::move(owned));
    }
    void WriteAt(std::uint8_t pointer, std::vector<std::uint8_t> data) {
        data.insert(data.begin(), pointer);
        test::WriteTransaction(m_bus, kAddress, data);
    }
    std::vector<std::uint8_t> ReadAt(std::uint8_t pointer, std::size_t count) {
        return test::ReadFrom(m_bus, kAddress, pointer, count);
    }

    test::FakeClock m_clock;
    Bus m_bus;
    RealTimeClock* m_rtc = nullptr;
};

TEST_F(RealTimeClockTest, HoldsTheStartTimeInBcd) {
    // seconds, minutes, hours, day (Sunday = 1), date, month, year
    EXPECT_EQ(ReadAt(kRtcSeconds, 7),
              (std::vector<std::uint8_t>{0x58, 0x59, 0x23, 0x01, 0x31, 0x12, 0x23}));
}

TEST_F(RealTimeClockTest, TicksIntoTheNextYear) {
    m_clock.Advance(seconds(1) + std::chrono::milliseconds(999));
    EXPECT_EQ(m_rtc->Register(kRtcSeconds), 0x59) << "a partial second does not count";
    m_clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(ReadAt(kRtcSeconds, 7),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x24}));
}

TEST_F(RealTimeClockTest, WrittenTimeIsReadBackAndCountsOn) {
    WriteAt(kRtcSeconds, {0x30, 0x15, 0x08, 0x05, 0x29, 0x02, 0x24});  // 2024-02-29 08:15:30
    m_clock.Advance(seconds(31));
    EXPECT_EQ(ReadAt(kRtcSeconds, 7),
              (std::vector<std::uint8_t>{0x01, 0x16, 0x08, 0x05, 0x29, 0x02, 0x24}));
}

TEST_F(RealTimeClockTest, HaltBitStopsTheClock) {
    WriteAt(kRtcSeconds, {kRtcClockHalt | 0x10});
    m_clock.Advance(seconds(5));
    EXPECT_EQ(m_rtc->Register(kRtcSeconds), kRtcClockHalt | 0x10);
    WriteAt(kRtcSeconds, {0x10});
    m_clock.Advance(seconds(5));
    EXPECT_EQ(m_rtc->Register(kRtcSeconds), 0x15);
}

TEST_F(RealTimeClockTest, RamKeepsDataAndThePointerWrapsToTheSeconds) {
    WriteAt(kRtcRamFirst, {0xDE, 0xAD});
    WriteAt(kRtcRegisterCount - 1, {0x77});
    EXPECT_EQ(ReadAt(kRtcRamFirst, 2), (std::vector<std::uint8_t>{0xDE, 0xAD}));
    // The second byte is the seconds register, still 0x58 because no time has passed.
    EXPECT_EQ(ReadAt(kRtcRegisterCount - 1, 2), (std::vector<std::uint8_t>{0x77, 0x58}));
    WriteAt(kRtcControl, {0x10});
    EXPECT_EQ(ReadAt(kRtcControl, 1), (std::vector<std::uint8_t>{0x10}));
}

}  // namespace
}  // namespace vorn::sim
