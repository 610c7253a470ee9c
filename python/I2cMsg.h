// vorn.i2c_msg: one message of i2c_rdwr, as smbus2's i2c_msg carries it.
#pragma once

#include <cstdint>
#include <vector>

#include <pybind11/pybind11.h>

namespace vorn::python {

// The Linux i2c_msg flags that the board's transfers honour.
inline constexpr std::uint16_t kFlagRead = 0x0001;    // I2C_M_RD
inline constexpr std::uint16_t kFlagTenBit = 0x0010;  // I2C_M_TEN

struct I2cMsg {
    std::uint16_t addr = 0;
    std::uint16_t flags = 0;
    // A write's bytes; a read's place, filled in by i2c_rdwr.
    std::vector<std::uint8_t> data;

    bool IsRead() const { return (flags & kFlagRead) != 0; }
};

void BindI2cMsg(pybind11::module_& module);

}  // namespace vorn::python
