// The SMBus calls as the bus transactions vorn-cli makes: start, address, data, stop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "adapter/BusAdapter.h"
#include "python/BoardSession.h"
#include "python/BusErrors.h"
#include "python/I2cMsg.h"

namespace vorn::python {

// Each is one transfer ended by a stop; the last byte of every read is not acknowledged. On a
// failure (or an interruption) the bus is released with a stop and the failure returned.
using Outcome = std::optional<BusFailure>;

// Start, the address byte (write direction), stop: does the device acknowledge?
Outcome Quick(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address);
// With reg: start, address, reg, repeated start, address|read, count bytes, stop. Without:
// the read alone, from wherever the device's pointer stands.
Outcome ReadData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                 std::optional<std::uint8_t> reg, std::size_t count,
                 std::vector<std::uint8_t>& bytes);
// Start, address, first, the rest, stop.
Outcome WriteData(CBusAdapter& adapter, const Interrupted& interrupted, std::uint8_t address,
                  std::uint8_t first, std::span<const std::uint8_t> rest);
// The messages with repeated starts between them; read messages get their bytes.
Outcome Transfer(CBusAdapter& adapter, const Interrupted& interrupted, std::span<I2cMsg*> messages);

}  // namespace vorn::python
