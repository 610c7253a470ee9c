/*
 * Turns a list of test messages, each owning its bytes, into the kernel's structs, sends them
 * through a client as one I2C_RDWR, and collects the buffers of the reads.
 */
#include "tests/i2cdev/RdwrMessages.h"

#include <utility>

namespace vorn::i2cdev {

Msg Wr(std::uint16_t addr, Bytes data, std::uint16_t flags) {
    return {addr, flags, std::move(data)};
}

Msg Rd(std::uint16_t addr, std::size_t length, std::uint16_t flags) {
    return {addr, static_cast<std::uint16_t>(flags | I2C_M_RD), Bytes(length)};
}

Outcome Transfer(Client& client, std::vector<Msg> messages) {
    std::vector<i2c_msg> kernel;
    // By reference, not by copy: each i2c_msg points into its message's own vector, and the reads
    // are collected from these same vectors after the call.
    for (Msg& message : messages) {
        kernel.push_back({message.addr, message.flags, static_cast<__u16>(message.data.size()),
                          message.data.data()});
    }
    i2c_rdwr_ioctl_data transfer{kernel.data(), static_cast<__u32>(kernel.size())};
    Outcome outcome;
    outcome.result =
        client.Ioctl(I2C_RDWR, reinterpret_cast<unsigned long>(&transfer), &outcome.why);
    for (const Msg& message : messages) {
        if ((message.flags & I2C_M_RD) != 0) {
            outcome.reads.push_back(message.data);
        }
    }
    return outcome;
}

}  // namespace vorn::i2cdev
