// Stale input for the program: bursts of random bytes, half of them the replies' success codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace vorn::sim {

class Flood {
  public:
    // bytes per burst; 0 makes every burst empty.
    Flood(std::size_t bytes, std::uint32_t seed);

    bool Enabled() const { return !m_burst.empty(); }
    // A fresh burst. Half its bytes are success codes b0..b4, so that a program that took stale
    // input for a reply would count it as success; the rest are any byte at all.
    std::span<const std::uint8_t> Next();

  private:
    std::mt19937 m_random;
    std::vector<std::uint8_t> m_burst;
};

}  // namespace vorn::sim
