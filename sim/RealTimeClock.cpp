// A battery-backed real-time clock: BCD time registers that tick, a control byte and RAM.
#include "sim/RealTimeClock.h"

#include <chrono>

namespace vorn::sim {

namespace {

constexpr int kDecimalBase = 10;
constexpr std::uint8_t kNibbleMask = 0x0F;
constexpr int kNibbleBits = 4;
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
    r[kRtcYear] = ToBcd((tm.tm_year + kTmYearBase - kYearBase) % (kDecimalBase * kDecimalBase));
}

}  // namespace

std::uint8_t ToBcd(int value) {
    return static_cast<std::uint8_t>(((value / kDecimalBase) << kNibbleBits) |
                                     (value % kDecimalBase));
}

int FromBcd(std::uint8_t bcd) {
    return (bcd >> kNibbleBits) * kDecimalBase + (bcd & kNibbleMask);
}

RealTimeClock::RealTimeClock(const Clock& clock, const std::tm& start)
    : clock_(clock), lastTick_(clock.Now()) {
    StoreCalendar(registers_, start);
    registers_[kRtcDay] = static_cast<std::uint8_t>(start.tm_wday + 1);
}

void RealTimeClock::Tick() {
    const SimTime now = clock_.Now();
    if ((registers_[kRtcSeconds] & kRtcClockHalt) != 0) {
        lastTick_ = now;
        return;
    }
    const auto elapsed = std::chrono::floor<std::chrono::seconds>(now - lastTick_);
    if (elapsed.count() <= 0) {
        return;
    }
    lastTick_ += elapsed;
    const std::time_t before = CalendarSeconds(registers_);
    const std::time_t after = before + elapsed.count();
    std::tm tm{};
    gmtime_r(&after, &tm);
    StoreCalendar(registers_, tm);
    // The day of the week counts on with the date, in whatever numbering the user set.
    const auto days = after / kSecondsPerDay - before / kSecondsPerDay;
    const int day =
        (registers_[kRtcDay] - 1 + static_cast<int>(days % kDaysPerWeek)) % kDaysPerWeek;
    registers_[kRtcDay] = static_cast<std::uint8_t>(day + 1);
}

bool RealTimeClock::Select(bool read) {
    // The time is latched at the start of an access, so a multi-byte read is consistent.
    Tick();
    expectPointer_ = !read;
    return true;
}

bool RealTimeClock::Write(std::uint8_t byte) {
    if (expectPointer_) {
        pointer_ = byte & kPointerMask;
        expectPointer_ = false;
        return true;
    }
    registers_[pointer_] = byte;
    if (pointer_ == kRtcSeconds) {
        // Writing the seconds restarts the count towards the next second.
        lastTick_ = clock_.Now();
    }
    pointer_ = (pointer_ + 1) & kPointerMask;
    return true;
}

std::uint8_t RealTimeClock::Read() {
    const std::uint8_t value = registers_[pointer_];
    pointer_ = (pointer_ + 1) & kPointerMask;
    return value;
}

std::uint8_t RealTimeClock::Register(std::uint8_t index) {
    Tick();
    return registers_[index & kPointerMask];
}

void RealTimeClock::End(bool) {
    expectPointer_ = false;
}

void RealTimeClock::Reset() {
    expectPointer_ = false;
}

}  // namespace vorn::sim
