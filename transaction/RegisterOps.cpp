// Register reads and writes built from the adapter's start, write, read and stop.
#include "transaction/RegisterOps.h"

namespace vorn::transaction {

bool ReadRegister(BusTransaction& bus, const DeviceAddress& device, std::optional<std::uint8_t> reg,
                  std::size_t count, std::vector<std::uint8_t>& bytes, bool stopBetween) {
    bytes.clear();
    if (reg) {
        if (!bus.Start() || !bus.Address(device, false) ||
            !bus.Write(*reg, {.kind = StepKind::Register})) {
            return false;
        }
        if (stopBetween && !bus.Stop()) {
            return false;
        }
    }
    if (!bus.Start() || !bus.Address(device, true)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = 0;
        if (!bus.Read(byte, i + 1 == count, {.kind = StepKind::Read, .index = i, .count = count})) {
            return false;
        }
        bytes.push_back(byte);
    }
    return bus.Stop();
}

bool WriteRegister(BusTransaction& bus, const DeviceAddress& device, std::uint8_t reg,
                   std::span<const std::uint8_t> bytes) {
    if (!bus.Start() || !bus.Address(device, false) ||
        !bus.Write(reg, {.kind = StepKind::Register})) {
        return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!bus.Write(bytes[i], {.kind = StepKind::Data, .index = i, .count = bytes.size()})) {
            return false;
        }
    }
    return bus.Stop();
}

std::array<std::uint8_t, kWordBytes> WordToBytes(std::uint16_t word) {
    return {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)};
}

std::uint16_t WordFromBytes(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(first | second << 8);
}

}  // namespace vorn::transaction
