// Gives bytes on the simulated serial line the time they take at 57600 baud.
#include "sim/Pacer.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "sim/OptionValues.h"
#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

namespace vorn::sim {

namespace {

const OptionRegistration kPaceOption{
    {"--pace", "", OptionSection::Timing,
     "every byte costs its time at 57600 baud (10 bits, 173.6 us),\n"
     "each direction on its own (full duplex, as a UART); without it\n"
     "the board answers at once",
     [](SimConfig& config, std::string_view) -> OptionOutcome {
         config.pace = true;
         return std::nullopt;
     }}};
const OptionRegistration kTurnaroundOption{
    {"--turnaround-us", "N", OptionSection::Timing,
     "hold each reply at least N us (0 to 1000000) after its command\n"
     "came in, as a USB serial converter does",
     [](SimConfig& config, std::string_view value) -> OptionOutcome {
         return WithNumber(value, NumberRange<unsigned>{"microseconds", 0, 1'000'000},
                           [&](unsigned us) { config.turnaround = std::chrono::microseconds(us); });
     }}};
const OptionRegistration kRxBufferOption{
    {"--rx-buffer", "N", OptionSection::Timing,
     "the board keeps N bytes (0 to 4096) of what comes in while it\n"
     "is busy with a command (one write's bytes after its first\n"
     "command) and loses the rest, as a small firmware buffer does",
     [](SimConfig& config, std::string_view value) -> OptionOutcome {
         return WithNumber(value, NumberRange<std::size_t>{"bytes", 0, 4096},
                           [&](std::size_t bytes) { config.rxBuffer = bytes; });
     }}};
// The smallest timer slack the kernel allows: sleeps end within microseconds of the deadline.
constexpr unsigned long kTimerSlackNs = 1;
}  // namespace

Pacer::Pacer(bool enabled, std::chrono::microseconds turnaround)
    : m_enabled(enabled), m_turnaround(turnaround) {}

void Pacer::PrepareThread() const {
    // Timer slack belongs to the calling thread, so setting it from another thread would do
    // nothing for the one that sleeps. With neither pacing nor a turnaround NextByteOut gives no
    // deadline, and the thread keeps its usual slack.
    if (m_enabled || m_turnaround.count() > 0) {
        prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
    }
}

void Pacer::BeginSending(SimTime now) {
    // Brings the send timeline up to the present after an idle spell; otherwise paced deadlines
    // would lie in the past and the bytes would leave in a burst. The maximum keeps a turnaround
    // that is still running.
    m_replyFrom = std::max(now, m_replyFrom);
}

void Pacer::SleepUntil(SimTime deadline) {
    // steady_clock is CLOCK_MONOTONIC on Linux, so its epoch is the one the sleep measures from.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec ts{};
    // Rounding down keeps tv_nsec within 0 to 999,999,999, which clock_nanosleep requires: 1.5 s
    // becomes 1 s and 500,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(ns);
    ts.tv_sec = static_cast<time_t>(seconds.count());
    ts.tv_nsec = static_cast<long>((ns - seconds).count());
    // The deadline is absolute, so a sleep cut short by a signal resumes with the same ts and does
    // not grow longer; one already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void Pacer::CommandReceived(SimTime arrived) {
    SimTime in = arrived;
    if (m_enabled) {
        // kByteTime is 173,611 ns, so a command takes 347.222 us. Read at 0 it is in at 347.222
        // us; a second one read at 100 us queues behind it and is in at 694.444 us.
        m_receivedUpTo = std::max(arrived, m_receivedUpTo) + kCommandBytes * kByteTime;
        in = m_receivedUpTo;
    }
    m_replyFrom = std::max(m_replyFrom, in + m_turnaround);
}

std::optional<SimTime> Pacer::NextByteOut() {
    if (!m_enabled) {
        if (m_turnaround.count() > 0) {
            // Unpaced, this deadline stays the same for all bytes until the next command moves it,
            // so only the first wait is a real one.
            return m_replyFrom;
        }
        return std::nullopt;
    }
    // Each call books one byte time, so call it exactly once per byte. With m_replyFrom at 347.222
    // us and an idle line, two calls give 520.833 and 694.444 us.
    m_sentUpTo = std::max(m_sentUpTo, m_replyFrom) + kByteTime;
    return m_sentUpTo;
}

}  // namespace vorn::sim
