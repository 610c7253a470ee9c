// A combined transfer of Linux i2c_msg messages on the board, as the kernel's i2c_transfer()
// carries it out on an adapter: a start, each message's address and data, a repeated start
// between messages, one stop at the end.
#pragma once

#include <linux/i2c.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "adapter/BusAdapter.h"
#include "transaction/BusTransaction.h"

namespace vorn::i2cdev {

// The flags the board carries out (the rest are ignored, as adapters ignore them):
//   I2C_M_RD          a read; the last byte of every read is not acknowledged
//   I2C_M_TEN         a 10-bit address (11110xx0, low byte; 11110xx1 after a repeated start)
//   I2C_M_RECV_LEN    the first byte read is the count of bytes that follow (1..32, else
//                     EPROTO); len is the bytes read besides them (1, or 2 with a PEC) and
//                     grows by the count; the buffer holds len + 32 bytes
//   I2C_M_NOSTART     no (repeated) start and no address: the data continues the message before
//   I2C_M_IGNORE_NAK  a byte not acknowledged counts as acknowledged
//   I2C_M_NO_RD_ACK   the master leaves the acknowledge bit alone: every byte read gets a
//                     high (not acknowledged) bit
//   I2C_M_REV_DIR_ADDR the address byte's read/write bit inverted (7-bit addresses only)
//   I2C_M_STOP        a stop after this message, and a start before the next
// Wherever a read ends before its last byte (a failure, an interruption, a bad count) one more
// byte is read without acknowledge before the stop, so that the device lets go of the data line;
// a read of no bytes (SMBus quick read) reads one such byte too, and throws it away.
struct Transfer {
    int result = 0;    // messages carried out (all of them), or -errno
    std::string what;  // for a failure: the step and the board's answer, "message 2: ..."
};

// EINVAL before anything is sent for an address out of range (0x7f, 0x3ff with I2C_M_TEN), a
// read's buffer missing, or a flag combination the board cannot make; EINTR when interrupted
// said yes (between exchanges; the bus is released as after a failure).
Transfer RunMessages(CBusAdapter& adapter, std::span<i2c_msg> messages,
                     const transaction::InterruptCheck& interrupted);

// How a fault's words name the message it happened in: "message 2: ", or nothing for 0 (the stop
// after the last message).
std::string MessageWhere(std::size_t message);

// What a transfer that bus ended early gives: EINTR for an interruption (naming the step a second
// end request kept from going out, cut), else failure's fault code and words; where names the
// message (MessageWhere).
Transfer EndedEarly(const transaction::BusTransaction& bus, const std::string& where,
                    const transaction::StepFailure& failure,
                    const std::optional<transaction::Step>& cut);

}  // namespace vorn::i2cdev
