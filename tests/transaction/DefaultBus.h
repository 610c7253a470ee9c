// The devices on the simulated board's default bus, as the scans of these tests find them.
#pragma once

#include <cstdint>
#include <vector>

namespace vorn::transaction {

inline const std::vector<std::uint8_t> kDevices{0x90, 0xA0, 0xD0};

}  // namespace vorn::transaction
