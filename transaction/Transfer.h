// i2ctransfer's (and Linux's i2c_rdwr's) combined transfer: messages joined by repeated starts,
// one stop at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transaction/BusTransaction.h"
#include "transaction/DeviceAddress.h"
#include "transaction/SmbusOps.h"

namespace vorn::transaction {

struct Message {
    bool read = false;
    DeviceAddress address;
    std::size_t length = 0;          // bytes to read, or to write (data.size()); a write of 0
                                     // sends the address alone (SMBus quick, an address probe)
    std::vector<std::uint8_t> data;  // the bytes to write; empty for a read
    // A read whose first byte is the count (1..32) of the bytes that follow it (Linux's
    // I2C_M_RECV_LEN, i2ctransfer's r?); length is then ignored.
    bool lengthFromDevice = false;

    bool operator==(const Message&) const = default;
};

struct TransferResult {
    bool ok = false;
    // One entry per read message carried out in full, in order; a read whose length came from
    // the device starts with that count byte.
    std::vector<std::vector<std::uint8_t>> reads;
    // A read's count byte out of 1..32: it was acknowledged, so one byte more was read with
    // NACK and the transfer ended with a stop (failedMessage names the read).
    std::optional<std::uint8_t> badLength;
    // The message whose step failed; none when every message went through and the final
    // stop failed, or when ok.
    std::optional<std::size_t> failedMessage;
};

// Start, address, data for every message, a repeated start between them, a stop at the end.
// The last byte of every read is not acknowledged, so that the device lets go of the data line
// before the next condition. Stops at the first failing step (bus.Failure() says which); the
// caller then releases the bus with bus.Release().
TransferResult Transfer(BusTransaction& bus, std::span<const Message> messages);

}  // namespace vorn::transaction
