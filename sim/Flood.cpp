// Bursts of random bytes, salted with the success codes of the five commands.
#include "sim/Flood.h"

#include "sim/BoardProtocol.h"

namespace vorn::sim {
namespace {

constexpr std::uint8_t kFirstSuccessCode = SuccessCode(kCmdStart);
constexpr std::uint8_t kLastSuccessCode = SuccessCode(kCmdReset);

}  // namespace

Flood::Flood(std::size_t bytes, std::uint32_t seed) : m_random(seed), m_burst(bytes) {}

std::span<const std::uint8_t> Flood::Next() {
    std::uniform_int_distribution<unsigned> any(0, 0xFF);
    std::uniform_int_distribution<unsigned> success(kFirstSuccessCode, kLastSuccessCode);
    std::bernoulli_distribution salted(0.5);
    for (std::uint8_t& byte : m_burst) {
        byte = static_cast<std::uint8_t>(salted(m_random) ? success(m_random) : any(m_random));
    }
    return m_burst;
}

}  // namespace vorn::sim
