// Bursts of random bytes, salted with the success codes of the five commands.
#include "sim/Flood.h"

#include "sim/BoardProtocol.h"

namespace vorn::sim {
namespace {

constexpr std::uint8_t kFirstSuccessCode = SuccessCode(kCmdStart);
constexpr std::uint8_t kLastSuccessCode = SuccessCode(kCmdReset);
constexpr unsigned kByteValues = 256;

}  // namespace

Flood::Flood(std::size_t bytes, std::uint32_t seed) : random_(seed), burst_(bytes) {}

std::span<const std::uint8_t> Flood::Next() {
    std::uniform_int_distribution<unsigned> any(0, kByteValues - 1);
    std::uniform_int_distribution<unsigned> success(kFirstSuccessCode, kLastSuccessCode);
    std::bernoulli_distribution salted(0.5);
    for (std::uint8_t& byte : burst_) {
        byte = static_cast<std::uint8_t>(salted(random_) ? success(random_) : any(random_));
    }
    return burst_;
}

}  // namespace vorn::sim
