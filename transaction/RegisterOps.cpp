// Register reads and writes built from the adapter's start, write, read and stop.
#include "transaction/RegisterOps.h"

#include "transaction/SmbusOps.h"

namespace vorn::transaction {

// A register read or write is an SMBus transaction without a block count or a PEC.

bool ReadRegister(BusTransaction& bus, const DeviceAddress& device, std::optional<std::uint8_t> reg,
                  std::size_t count, std::vector<std::uint8_t>& bytes, bool stopBetween) {
    SmbusCheck unused;  // only a block count or a PEC can fail a check
    return ReadSmbus(bus, device, reg, count, {.stopBetween = stopBetween}, bytes, unused);
}

bool WriteRegister(BusTransaction& bus, const DeviceAddress& device, std::uint8_t reg,
                   std::span<const std::uint8_t> bytes) {
    return WriteSmbus(bus, device, reg, bytes, {});
}

std::array<std::uint8_t, kWordBytes> WordToBytes(std::uint16_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

std::uint16_t WordFromBytes(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(first | second << 8);
}

}  // namespace vorn::transaction
