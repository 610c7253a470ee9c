// The transactions behind get, set and dump: register writes and reads, words in SMBus order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cli/BusTransaction.h"
#include "cli/DeviceAddress.h"

namespace vorn::cli {

inline constexpr std::size_t kWordBytes = 2;

// One transaction start to stop (two with stopBetween) that reads count bytes into bytes: the
// register pointer reg is written first when given, then a repeated start (with stopBetween a
// stop and a new start) and the read; without reg the device sends from wherever it points.
// Every byte but the last is acknowledged. False at the first failing step, bytes then holding
// those read before it; the caller abandons bus.
bool ReadRegister(BusTransaction& bus, const DeviceAddress& device, std::optional<std::uint8_t> reg,
                  std::size_t count, std::vector<std::uint8_t>& bytes, bool stopBetween = false);

// One transaction: start, address, reg, bytes, stop.
bool WriteRegister(BusTransaction& bus, const DeviceAddress& device, std::uint8_t reg,
                   std::span<const std::uint8_t> bytes);

// An SMBus word goes on the wire low byte first.
std::array<std::uint8_t, kWordBytes> WordToBytes(std::uint16_t word);
std::uint16_t WordFromBytes(std::uint8_t first, std::uint8_t second);

}  // namespace vorn::cli
