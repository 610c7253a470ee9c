// The I2C_RDWR tests' messages (a write, a read), and one transfer of them through a client with
// what it returned.
#pragma once

#include <linux/i2c.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "i2cdev/Client.h"

namespace vorn::i2cdev {

using Bytes = std::vector<std::uint8_t>;

struct Msg {
    std::uint16_t addr;
    std::uint16_t flags;
    Bytes data;  // what a write sends; a read's buffer, its size the length
};

Msg Wr(std::uint16_t addr, Bytes data, std::uint16_t flags = 0);
Msg Rd(std::uint16_t addr, std::size_t length, std::uint16_t flags = 0);

struct Outcome {
    int result;
    std::vector<Bytes> reads;  // each read message's buffer afterwards
    std::string why;
};

// The messages as one I2C_RDWR.
Outcome Transfer(Client& client, std::vector<Msg> messages);

}  // namespace vorn::i2cdev
