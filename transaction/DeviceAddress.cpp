// Address bytes of 7-bit and 10-bit devices.
#include "transaction/DeviceAddress.h"

namespace vorn::transaction {
namespace {

constexpr std::uint8_t kReadBit = 0x01;
constexpr std::uint8_t kTenBitPrefix = 0xF0;  // 11110xx0

}  // namespace

std::uint8_t AddressByte7(std::uint16_t address, bool read) {
    // The shift makes room for the read/write bit: 0x51 gives 0xa2 to write and 0xa3 to read.
    return static_cast<std::uint8_t>(address << 1 | (read ? kReadBit : 0));
}

std::uint8_t TenBitFirstByte(std::uint16_t address, bool read) {
    // Nothing is masked, so address must not exceed 0x3ff; 0x2a5 gives 0xf4 | read bit.
    return static_cast<std::uint8_t>(kTenBitPrefix | (address >> 8) << 1 | (read ? kReadBit : 0));
}

std::uint8_t TenBitLowByte(std::uint16_t address) {
    return static_cast<std::uint8_t>(address & 0xFF);
}

}  // namespace vorn::transaction
