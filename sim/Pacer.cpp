// Gives bytes on the simulated serial line the time they take at 57600 baud.
#include "sim/Pacer.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

namespace vorn::sim {

namespace {

const OptionRegistration kPaceOption{
    {"--pace", "", OptionSection::Timing,
     "every byte costs its time at 57600 baud (10 bits, 173.6 us);\n"
     "without it the board answers at once",
     [](SimConfig& config, std::string_view) -> OptionOutcome {
         config.pace = true;
         return std::nullopt;
     }}};
// The smallest timer slack the kernel allows: sleeps end within microseconds of the deadline.
constexpr unsigned long kTimerSlackNs = 1;
}  // namespace

Pacer::Pacer(bool enabled) : m_enabled(enabled) {}

void Pacer::PrepareThread() const {
    if (m_enabled) {
        prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    }
}

void Pacer::BeginSending(SimTime now) {
    m_lineFreeAt = std::max(now, m_lineFreeAt);
}

void Pacer::SleepUntil(SimTime deadline) {
    // steady_clock is CLOCK_MONOTONIC on Linux, so its epoch is the one the sleep measures from.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec ts{};
    const auto seconds = std::chrono::floor<std::chrono::seconds>(ns);
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>((ns - seconds).count());
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void Pacer::CommandReceived(SimTime arrived) {
    if (!m_enabled) {
        return;
    }
    m_lineFreeAt = std::max(arrived, m_lineFreeAt) + kCommandBytes * kByteTime;
    SleepUntil(m_lineFreeAt);
}

void Pacer::NextByteOut() {
    if (!m_enabled) {
        return;
    }
    m_lineFreeAt += kByteTime;
    SleepUntil(m_lineFreeAt);
}

}  // namespace vorn::sim
