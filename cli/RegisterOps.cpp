// Register reads and writes built from the adapter's start, write, read and stop.
#include "cli/RegisterOps.h"

#include <string>

#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

// Composes register transfers from single bus steps, each of which runs only if the one before it
// succeeded. The first failure returns false without sending a stop, which leaves ending the
// transaction to the caller. Each step carries a text that tells which byte it concerns.
constexpr unsigned kByteBits = 8;
constexpr std::uint16_t kByteMask = 0xFF;

// Counts from one for the reader: index 0 of 2 gives "read 1 of 2", while a single byte is just
// "read".
std::string ByteStep(const char* what, std::size_t index, std::size_t count) {
    if (count == 1) {
        return what;
    }
    return std::string(what) + " " + std::to_string(index + 1) + " of " + std::to_string(count);
}

}  // namespace

bool ReadRegister(BusTransaction& bus, const DeviceAddress& device, std::optional<std::uint8_t> reg,
                  std::size_t count, std::vector<std::uint8_t>& bytes, bool stopBetween) {
    bytes.clear();
    if (reg) {
        if (!bus.Start() || !bus.Address(device, false) ||
            !bus.Write(*reg, "register " + CHexByte(*reg))) {
            return false;
        }
        if (stopBetween && !bus.Stop()) {
            return false;
        }
    }
    // Without a stop above, this is the repeated start that keeps the bus between writing the
    // register and reading it.
    if (!bus.Start() || !bus.Address(device, true)) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = 0;
        // The second argument marks the last byte, the one not acknowledged: with a count of 2 it
        // is false, then true.
        if (!bus.Read(byte, i + 1 == count, ByteStep("read", i, count))) {
            return false;
        }
        bytes.push_back(byte);
    }
    return bus.Stop();
}

bool WriteRegister(BusTransaction& bus, const DeviceAddress& device, std::uint8_t reg,
                   std::span<const std::uint8_t> bytes) {
    if (!bus.Start() || !bus.Address(device, false) ||
        !bus.Write(reg, "register " + CHexByte(reg))) {
        return false;
    }
    // With no bytes the loop is skipped, and only the address and register are sent before the
    // stop.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::string step =
            ByteStep("data byte", i, bytes.size()) + " (" + CHexByte(bytes[i]) + ")";
        if (!bus.Write(bytes[i], step)) {
            return false;
        }
    }
    return bus.Stop();
}

std::array<std::uint8_t, kWordBytes> WordToBytes(std::uint16_t word) {
    // 0x1234 becomes 0x34, 0x12, and WordFromBytes puts them back together in that order.
    return {static_cast<std::uint8_t>(word & kByteMask),
            static_cast<std::uint8_t>(word >> kByteBits)};
}

std::uint16_t WordFromBytes(std::uint8_t first, std::uint8_t second) {
    return static_cast<std::uint16_t>(first | second << kByteBits);
}

}  // namespace vorn::cli
