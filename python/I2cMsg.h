// vorn.i2c_msg: one message of i2c_rdwr, as smbus2's i2c_msg carries it.
#pragma once

#include <linux/i2c.h>

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

namespace vorn::python {

struct I2cMsg {
    std::uint16_t addr = 0;
    std::uint16_t flags = 0;  // the kernel's I2C_M_* flags
    // A write's bytes; a read's place, filled in by i2c_rdwr.
    std::vector<std::uint8_t> data;

    bool IsRead() const { return (flags & I2C_M_RD) != 0; }
    bool TenBit() const { return (flags & I2C_M_TEN) != 0; }
    // The buffer and length the kernel's i2c_msg has for it. A read with I2C_M_RECV_LEN reads
    // its count and up to 32 bytes more: its buffer has room for them, and its first byte says
    // how many bytes are read besides the block (len: 1, or 2 with a PEC).
    std::vector<std::uint8_t> WireBuffer() const;
    std::size_t WireLength() const;
    // After a transfer that went through: a read's bytes (a block read: its count, then the
    // block, and len grows by the count).
    void TakeRead(const std::vector<std::uint8_t>& buffer);
};

void BindI2cMsg(pybind11::module_& module);

}  // namespace vorn::python
