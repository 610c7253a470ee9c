// A battery-backed real-time clock: BCD time registers that tick, a control byte and RAM.
#include "sim/RealTimeClock.h"

#include <chrono>

#include <memory>

#include "sim/DeviceKinds.h"

namespace vorn::sim {

namespace {

const DeviceKindRegistration kKind{
    {"rtc", "real-time clock: BCD time at 00-06, control at 07, RAM 08-3F",
     [](const DeviceSetting& setting) -> std::unique_ptr<Device> {
         return std::make_unique<RealTimeClock>(setting.clock, setting.rtcStart);
     }}};

constexpr std::uint8_t kSecondsMask = 0x7F;
constexpr std::uint8_t kHours24Mask = 0x3F;
constexpr int kYearBase = 2000;
constexpr int kTmYearBase = 1900;
constexpr int kDaysPerWeek = 7;
constexpr std::time_t kSecondsPerDay = 24 * 60 * 60;
constexpr std::uint8_t kPointerMask = kRtcRegisterCount - 1;

// Reads the calendar registers as seconds since the epoch, taken as UTC so no time zone applies.
std::time_t CalendarSeconds(const std::array<std::uint8_t, kRtcRegisterCount>& r) {
    std::tm tm{};
    tm.tm_sec = FromBcd(r[kRtcSeconds] & kSecondsMask);
    tm.tm_min = FromBcd(r[kRtcMinutes]);
    tm.tm_hour = FromBcd(r[kRtcHours] & kHours24Mask);
    tm.tm_mday = FromBcd(r[kRtcDate]);
    tm.tm_mon = FromBcd(r[kRtcMonth]) - 1;
    tm.tm_year = FromBcd(r[kRtcYear]) + kYearBase - kTmYearBase;
    return timegm(&tm);
}

void StoreCalendar(std::array<std::uint8_t, kRtcRegisterCount>& r, const std::tm& tm) {
    r[kRtcSeconds] = static_cast<std::uint8_t>((r[kRtcSeconds] & kRtcClockHalt) | ToBcd(tm.tm_sec));
    r[kRtcMinutes] = ToBcd(tm.tm_min);
    r[kRtcHours] = ToBcd(tm.tm_hour);
    r[kRtcDate] = ToBcd(tm.tm_mday);
    r[kRtcMonth] = ToBcd(tm.tm_mon + 1);
    r[kRtcYear] = ToBcd((tm.tm_year + kTmYearBase - kYearBase) % 100);
}

}  // namespace

std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>(((value / 10) << 4) | (value % 10));
}

int FromBcd(std::uint8_t bcd) {
    return (bcd >> 4) * 10 + (bcd & 0x0F);
}

RealTimeClock::RealTimeClock(const Clock& clock, const std::tm& start)
    : m_clock(clock), m_lastTick(clock.Now()) {
    StoreCalendar(m_registers, start);
    m_registers[kRtcDay] = static_cast<std::uint8_t>(start.tm_wday + 1);
}

void RealTimeClock::Tick() {
    const SimTime now = m_clock.Now();
    if ((m_registers[kRtcSeconds] & kRtcClockHalt) != 0) {
        m_lastTick = now;
        return;
    }
    const auto elapsed = std::chrono::floor<std::chrono::seconds>(now - m_lastTick);
    if (elapsed.count() <= 0) {
        return;
    }
    m_lastTick += elapsed;
    const std::time_t before = CalendarSeconds(m_registers);
    const std::time_t after = before + elapsed.count();
    std::tm tm{};
    gmtime_r(&after, &tm);
    StoreCalendar(m_registers, tm);
    // The day of the week counts on with the date, in whatever numbering the user set.
    const auto days = after / kSecondsPerDay - before / kSecondsPerDay;
    const int day =
        (m_registers[kRtcDay] - 1 + static_cast<int>(days % kDaysPerWeek)) % kDaysPerWeek;
    m_registers[kRtcDay] = static_cast<std::uint8_t>(day + 1);
}

bool RealTimeClock::Select(bool read) {
    // The time is latched at the start of an access, so a multi-byte read is consistent.
    Tick();
    m_expectPointer = !read;
    return true;
}

bool RealTimeClock::Write(std::uint8_t byte) {
    if (m_expectPointer) {
        m_pointer = byte & kPointerMask;
        m_expectPointer = false;
        return true;
    }
    m_registers[m_pointer] = byte;
    if (m_pointer == kRtcSeconds) {
        // Writing the seconds restarts the count towards the next second.
        m_lastTick = m_clock.Now();
    }
    m_pointer = (m_pointer + 1) & kPointerMask;
    return true;
}

std::uint8_t RealTimeClock::Read() {
    const std::uint8_t value = m_registers[m_pointer];
    m_pointer = (m_pointer + 1) & kPointerMask;
    return value;
}

std::uint8_t RealTimeClock::Register(std::uint8_t index) {
    Tick();
    return m_registers[index & kPointerMask];
}

void RealTimeClock::End(bool) {
    m_expectPointer = false;
}

void RealTimeClock::Reset() {
    m_expectPointer = false;
}

}  // namespace vorn::sim
