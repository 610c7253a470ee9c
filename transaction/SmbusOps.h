// SMBus's own extras over the register transactions: block transfers that carry their byte
// count, and Packet Error Checking (PEC), a CRC-8 byte at the end of every transaction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "transaction/BusTransaction.h"
#include "transaction/DeviceAddress.h"

namespace vorn::transaction {

inline constexpr std::size_t kSmbusBlockMax = 32;  // the most bytes an SMBus block carries

// A block count that a device sends: at least one byte follows it, at most a block's worth.
constexpr bool ValidBlockCount(std::uint8_t count) {
    return count != 0 && count <= kSmbusBlockMax;
}

// SMBus's PEC: CRC-8 over x^8 + x^2 + x + 1 from 0, continued from crc, over the bytes as they
// went on the wire, address bytes included.
std::uint8_t Pec(std::span<const std::uint8_t> bytes, std::uint8_t crc = 0);

// The PEC continued from crc over one message of a transaction: its address byte, then its bytes.
std::uint8_t MessagePec(std::uint8_t addressByte, std::span<const std::uint8_t> bytes,
                        std::uint8_t crc = 0);

// What an SMBus write carries after its address, in wire order: the command (none for a send
// byte), the count of a block, then the data; a PEC that ends the transaction comes after them.
std::vector<std::uint8_t> SmbusWriteBytes(std::optional<std::uint8_t> command,
                                          std::span<const std::uint8_t> data, bool block);

// What made a transaction fail whose every step succeeded.
struct SmbusCheck {
    enum class Kind : std::uint8_t {
        None,
        PecMismatch,  // got: the PEC byte read, expected: the one the bytes give
        BlockCount,   // got: a block count outside 1..32
    };
    Kind kind = Kind::None;
    std::uint8_t got = 0;
    std::uint8_t expected = 0;
};

struct SmbusShape {
    bool block = false;        // the first byte read (or written) is the count of the rest
    bool pec = false;          // a PEC byte follows the data
    bool stopBetween = false;  // a read: the command goes in a transaction of its own
};

// After a block count out of range, which was acknowledged already: the device drives the next
// byte, so one more is read with NACK (as step) to make it let go of the data line, then the
// stop. False where either fails.
bool LetGoAfterBadCount(BusTransaction& bus, const Step& step);

// ReadRegister's transaction in SMBus's shape: with block, count is ignored and the device's
// count byte (1..32) says how many follow; with pec, one more byte is read and checked. The
// count and the PEC are not in bytes. False at a failing step (bus.Failure(), the caller
// releases the bus) or, with every step done and the stop sent, at a failed check (check).
// A block count out of range is acknowledged already: one byte more is read with NACK, so
// that the device lets go of the data line, before the stop. PEC takes 7-bit addresses only.
bool ReadSmbus(BusTransaction& bus, const DeviceAddress& device,
               std::optional<std::uint8_t> command, std::size_t count, SmbusShape shape,
               std::vector<std::uint8_t>& bytes, SmbusCheck& check);

// WriteRegister's transaction in SMBus's shape: with block, the count of bytes goes before
// them; with pec, the PEC after them. Without command the bytes follow the address at once
// (send byte). False at the first failing step.
bool WriteSmbus(BusTransaction& bus, const DeviceAddress& device,
                std::optional<std::uint8_t> command, std::span<const std::uint8_t> bytes,
                SmbusShape shape);

}  // namespace vorn::transaction
