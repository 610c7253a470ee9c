// I2C_SMBUS on the board: every SMBus transaction size made of I2C messages, as Linux emulates
// SMBus on a plain I2C adapter, with packet error checking when the client asks for it.
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstddef>
#include <cstdint>

#include "adapter/BusAdapter.h"
#include "i2cdev/MessageRunner.h"
#include "transaction/BusTransaction.h"

namespace vorn::i2cdev {

// The device the client selected, with its flags.
struct SmbusTarget {
    std::uint16_t address = 0;
    bool tenBit = false;
    bool pec = false;
};

// How much of the caller's i2c_smbus_data a call reads before the transfer and writes back after
// it, as i2c-dev copies it: 1 byte for the byte sizes, 2 for the word ones, the whole block
// (34) otherwise; nothing for quick, a written byte, or a size or direction refused anyway.
struct SmbusCopies {
    std::size_t bytes = 0;
    bool in = false;   // read before: writes, the calls, an I2C block read (its length)
    bool out = false;  // written back after success: reads and the calls
};
SmbusCopies SmbusDataCopies(const i2c_smbus_ioctl_data& request);

// result 0 on success (the reply in request.data), else -errno with nothing written back:
// EINVAL for a size, direction or block length (above 32) that SMBus does not have, or for a
// missing data pointer; EPROTO for a block count from the device out of 1..32; EBADMSG for a
// PEC that does not match; the board's own fault codes (MessageRunner) otherwise.
Transfer RunSmbus(CBusAdapter& adapter, const SmbusTarget& target,
                  const i2c_smbus_ioctl_data& request,
                  const transaction::InterruptCheck& interrupted);

}  // namespace vorn::i2cdev
