// What one open of the node asks of the bus: the i2c-dev calls on the caller's arguments once
// they are copied into the daemon (i2cdev::Client's, or -EIO while the board is away).
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/types.h>

#include <cstddef>

namespace vorn::i2cd {

class BusCalls {
  public:
    virtual ~BusCalls() = default;

    // I2C_SLAVE, I2C_SLAVE_FORCE, I2C_TENBIT, I2C_PEC, I2C_RETRIES, I2C_TIMEOUT: value ioctls.
    virtual int Setting(unsigned long request, unsigned long value) = 0;
    // The messages and buffers are the daemon's copies; reads land in them.
    virtual int Rdwr(const i2c_rdwr_ioctl_data& transfer) = 0;
    // data is the daemon's copy, or nullptr for the sizes that carry none.
    virtual int Smbus(const i2c_smbus_ioctl_data& call) = 0;
    virtual ssize_t Read(void* buffer, std::size_t count) = 0;
    virtual ssize_t Write(const void* buffer, std::size_t count) = 0;
};

}  // namespace vorn::i2cd
