// SMBus packet error checking: the CRC-8 (x^8 + x^2 + x + 1) over every byte of a transfer,
// address bytes included.
#pragma once

#include <cstdint>
#include <span>

namespace vorn::i2cdev {

inline std::uint8_t PecUpdate(std::uint8_t crc, std::span<const std::uint8_t> bytes) {
    constexpr std::uint8_t kPolynomial = 0x07;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? crc << 1 ^ kPolynomial : crc << 1);
        }
    }
    return crc;
}

}  // namespace vorn::i2cdev
