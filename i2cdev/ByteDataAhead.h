// SMBus read byte data with the adapter's window open: three round trips where the two messages
// one step at a time take seven, with the outcome, fault code and words of those messages.
#pragma once

#include <cstdint>

#include "adapter/BusAdapter.h"
#include "i2cdev/MessageRunner.h"
#include "transaction/BusTransaction.h"

namespace vorn::i2cdev {

// The register's byte from the 7-bit device at address: result 2 (both messages) with byte set,
// or what RunMessages gives for a write of reg and a read of one byte that failed at the same
// step. The bus is released as after those messages.
Transfer ReadByteDataAhead(CBusAdapter& adapter, std::uint16_t address, std::uint8_t reg,
                           std::uint8_t& byte, const transaction::InterruptCheck& interrupted);

}  // namespace vorn::i2cdev
