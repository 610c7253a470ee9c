// Bursts of random bytes, salted with the success codes of the five commands.
#include "sim/Flood.h"

#include "sim/BoardProtocol.h"
#include "sim/SimConfig.h"
#include "sim/SimOptions.h"

namespace vorn::sim {
namespace {

// Turns the --flood byte count into bursts drawn from a seeded generator, so one seed and size
// give a repeatable sequence with the same standard library. The option only stores the count in
// the configuration. Next refills the single buffer sized at construction and returns a view of
// it, so a burst must be used before the next call overwrites it.
constexpr NumberRange<std::size_t> kFloodRange{"bytes", 0, kMaxFloodBytes};
static_assert(kFloodRange.high == 1022, "--flood's help names its limit");

const OptionRegistration kFloodOption{
    {"--flood", "BYTES", OptionSection::CommandFaults,
     "after the identification and after every reply, send BYTES\n"
     "(at most 1022) random bytes in the same write, half of them\n"
     "success codes b0-b4: input that is stale by the next command,\n"
     "which must drop it",
     [](SimConfig& config, std::string_view value) {
         return WithNumber(value, kFloodRange,
                           [&](std::size_t bytes) { config.floodBytes = bytes; });
     }}};

constexpr std::uint8_t kFirstSuccessCode = SuccessCode(kCmdStart);
constexpr std::uint8_t kLastSuccessCode = SuccessCode(kCmdReset);

}  // namespace

Flood::Flood(std::size_t bytes, std::uint32_t seed) : m_random(seed), m_burst(bytes) {}

std::span<const std::uint8_t> Flood::Next() {
    std::uniform_int_distribution<unsigned> any(0, 0xFF);
    std::uniform_int_distribution<unsigned> success(kFirstSuccessCode, kLastSuccessCode);
    std::bernoulli_distribution salted(0.5);
    for (std::uint8_t& byte : m_burst) {
        // The unrestricted draw can also land on b0 to b4, so their real share is 0.5 + 0.5 *
        // 5/256, about 0.51.
        byte = static_cast<std::uint8_t>(salted(m_random) ? success(m_random) : any(m_random));
    }
    return m_burst;
}

}  // namespace vorn::sim
