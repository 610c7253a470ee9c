// SMBus packet error checking: the CRC-8 (x^8 + x^2 + x + 1) over every byte of a transfer,
// address bytes included; the one the transactions of every front end compute.
#pragma once

#include <cstdint>
#include <span>

#include "transaction/SmbusOps.h"

namespace vorn::i2cdev {

inline std::uint8_t PecUpdate(std::uint8_t crc, std::span<const std::uint8_t> bytes) {
    return transaction::Pec(bytes, crc);
}

}  // namespace vorn::i2cdev
