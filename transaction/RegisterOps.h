// Register transactions: the register-level reads and writes of i2cget, i2cset and i2cdump, and
// of SMBus's byte, byte data, word data and i2c block data calls. Words go in SMBus order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transaction/BusTransaction.h"
#include "transaction/DeviceAddress.h"

namespace vorn::transaction {

// The SMBus calls, as these transactions make them (every one a stop at its end):
//   receive byte        ReadRegister(bus, device, std::nullopt, 1, bytes)
//   read byte data      ReadRegister(bus, device, reg, 1, bytes)
//   read word data      ReadRegister(bus, device, reg, kWordBytes, bytes), WordFromBytes
//   read block data     ReadRegister(bus, device, reg, length, bytes)
//   write byte data     WriteRegister(bus, device, reg, {value})
//   write word data     WriteRegister(bus, device, reg, WordToBytes(value))
//   write block data    WriteRegister(bus, device, reg, values)
//   send byte, quick    Transfer with one write message of one byte, or of none
//   i2c_rdwr            Transfer

inline constexpr std::size_t kWordBytes = 2;

// One transaction start to stop (two with stopBetween) that reads count bytes (1 at least) into
// bytes: the register pointer reg is written first when given, then a repeated start (with
// stopBetween a stop and a new start) and the read; without reg the device sends from wherever
// it points (SMBus receive byte). Every byte but the last is acknowledged. False at the first
// failing step, bytes then holding those read before it; the caller releases the bus.
bool ReadRegister(BusTransaction& bus, const DeviceAddress& device, std::optional<std::uint8_t> reg,
                  std::size_t count, std::vector<std::uint8_t>& bytes, bool stopBetween = false);

// One transaction: start, address, reg, bytes, stop. False at the first failing step.
bool WriteRegister(BusTransaction& bus, const DeviceAddress& device, std::uint8_t reg,
                   std::span<const std::uint8_t> bytes);

// An SMBus word goes on the wire low byte first.
std::array<std::uint8_t, kWordBytes> WordToBytes(std::uint16_t word);
std::uint16_t WordFromBytes(std::uint8_t first, std::uint8_t second);

}  // namespace vorn::transaction
