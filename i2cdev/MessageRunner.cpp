// Each message's start, address and data on the board's steps, with the kernel's fault codes.
#include "i2cdev/MessageRunner.h"

#include <cerrno>

#include "i2cdev/FaultCodes.h"
#include "transaction/DeviceAddress.h"
#include "transaction/SmbusOps.h"
#include "transaction/StepWords.h"

namespace vorn::i2cdev {
namespace {

using transaction::BusTransaction;
using transaction::DeviceAddress;
using transaction::Step;
using transaction::StepKind;

constexpr std::size_t kBlockMax = transaction::kSmbusBlockMax;
static_assert(kBlockMax == I2C_SMBUS_BLOCK_MAX);

bool IsRead(const i2c_msg& message) {
    return (message.flags & I2C_M_RD) != 0;
}

bool Has(const i2c_msg& message, unsigned flag) {
    return (message.flags & flag) != 0;
}

bool Valid(const i2c_msg& message) {
    const bool tenBit = Has(message, I2C_M_TEN);
    if (message.addr > (tenBit ? transaction::kMaxAddress10 : transaction::kMaxAddress7)) {
        return false;
    }
    if (tenBit && Has(message, I2C_M_REV_DIR_ADDR)) {
        return false;  // the board's 10-bit address phase has no inverted form
    }
    if (Has(message, I2C_M_RECV_LEN) && (!IsRead(message) || message.len == 0)) {
        return false;
    }
    return message.len == 0 || message.buf != nullptr;
}

class Runner {
  public:
    Runner(CBusAdapter& adapter, const transaction::InterruptCheck& interrupted)
        : m_bus(adapter, interrupted) {}

    // With the adapter's window open, plain reads run ahead of their replies where the whole
    // transfer can be made again should the window lose one: its writes only set a pointer (two
    // bytes at most) and no message changes its own length or leaves out a start. The transfer
    // is then made again from its start, in lockstep.
    Transfer RunAll(std::span<i2c_msg> messages) {
        m_ahead = m_bus.Windowed() && Repeatable(messages);
        Transfer outcome = Run(messages);
        if (m_fellBack) {
            m_bus.Release();
            m_fellBack = false;
            m_ahead = false;
            m_open = false;
            outcome = Run(messages);
        }
        return outcome;
    }

  private:
    static bool Repeatable(std::span<const i2c_msg> messages) {
        for (const i2c_msg& message : messages) {
            constexpr unsigned kOwnWays =
                I2C_M_RECV_LEN | I2C_M_NOSTART | I2C_M_REV_DIR_ADDR | I2C_M_IGNORE_NAK;
            if ((message.flags & kOwnWays) != 0 || (!IsRead(message) && message.len > 2)) {
                return false;
            }
        }
        return true;
    }

    Transfer Run(std::span<i2c_msg> messages) {
        for (std::size_t index = 0; index < messages.size(); ++index) {
            const bool continued = index + 1 < messages.size() &&
                                   Has(messages[index + 1], I2C_M_NOSTART) &&
                                   IsRead(messages[index + 1]);
            if (!RunMessage(messages[index], continued)) {
                return Failed(MessageWhere(index + 1));
            }
            if (Has(messages[index], I2C_M_STOP) && index + 1 < messages.size()) {
                if (!m_bus.Stop()) {
                    return Failed(MessageWhere(index + 1));
                }
                m_open = false;
            }
        }
        if (!m_bus.Stop()) {
            return Failed(MessageWhere(0));
        }
        return {static_cast<int>(messages.size()), {}};
    }

    // continued: the next message reads on without a start, so this one's last byte is not the
    // read's last. A message without a start gets one all the same where none is open (the
    // first message, or one after a stop), but never an address.
    bool RunMessage(i2c_msg& message, bool continued) {
        const bool noStart = Has(message, I2C_M_NOSTART);
        if ((!m_open || !noStart) && !Start()) {
            return false;
        }
        if (!noStart && !Address(message)) {
            return false;
        }
        return IsRead(message) ? ReadData(message, continued) : WriteData(message);
    }

    bool Start() {
        m_open = true;
        return m_bus.Start();
    }

    bool Address(const i2c_msg& message) {
        const bool read = IsRead(message);
        if (Has(message, I2C_M_REV_DIR_ADDR)) {
            const std::uint8_t byte = transaction::AddressByte7(message.addr, !read);
            return Acknowledged(m_bus.Write(byte, {.kind = StepKind::AddressByte}), message);
        }
        const DeviceAddress device{message.addr, Has(message, I2C_M_TEN)};
        return Acknowledged(m_bus.Address(device, read), message);
    }

    // A byte written is taken as acknowledged when the message ignores NACKs and it was one.
    bool Acknowledged(bool ok, const i2c_msg& message) {
        return ok || (Has(message, I2C_M_IGNORE_NAK) && !m_bus.WasInterrupted() &&
                      m_bus.Failure().refused);
    }

    bool WriteData(const i2c_msg& message) {
        for (std::size_t i = 0; i < message.len; ++i) {
            const Step step{.kind = StepKind::MessageWrite, .index = i, .count = message.len};
            if (!Acknowledged(m_bus.Write(message.buf[i], step), message)) {
                return false;
            }
        }
        return true;
    }

    bool ReadData(i2c_msg& message, bool continued) {
        const bool noAck = Has(message, I2C_M_NO_RD_ACK);
        std::size_t count = message.len;
        if (count == 0 && !continued && !Has(message, I2C_M_NOSTART) &&
            !Has(message, I2C_M_REV_DIR_ADDR)) {
            // A device that acknowledged its read address drives the data line for its first
            // byte: a stop right after it may never happen. That byte is read and let go.
            std::uint8_t ignored = 0;
            return m_bus.Read(ignored, true, {.kind = StepKind::MessageRead, .count = 0});
        }
        if (m_ahead && !noAck && !Has(message, I2C_M_RECV_LEN) && count > 0) {
            const Step step{.kind = StepKind::MessageRead, .index = 0, .count = count};
            switch (m_bus.ReadRun({message.buf, count}, !continued, step)) {
                case BusTransaction::RunOutcome::Done:
                    return true;
                case BusTransaction::RunOutcome::Failed:
                    return false;
                case BusTransaction::RunOutcome::FellBack:
                    m_fellBack = true;
                    return false;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            // A block's count is never its last byte: 1 to 32 bytes follow it.
            const bool countByte = i == 0 && Has(message, I2C_M_RECV_LEN);
            const bool lastOfRead = i + 1 == count && !continued && !countByte;
            const bool ack = !lastOfRead && !noAck;
            const Step step{.kind = StepKind::MessageRead, .index = i, .count = count};
            std::uint8_t byte = 0;
            if (!m_bus.Read(byte, !ack, step)) {
                return false;
            }
            message.buf[i] = byte;
            if (countByte) {
                if (!transaction::ValidBlockCount(byte)) {
                    m_badCount = byte;
                    return false;
                }
                count += byte;
                message.len = static_cast<__u16>(count);
            }
        }
        return true;
    }

    Transfer Failed(const std::string& where) {
        Transfer outcome;
        if (m_fellBack) {
            return outcome;  // made again by RunAll
        }
        if (m_badCount && !m_bus.CutShort() && !m_bus.WasInterrupted()) {
            outcome = {-EPROTO, where + "block count " + std::to_string(*m_badCount) +
                                    " out of range (1 to " + std::to_string(kBlockMax) + ")"};
        } else {
            outcome = EndedEarly(m_bus, where, m_bus.Failure(), m_bus.CutShort());
        }
        // Where a read ended early, the release reads one byte without acknowledge first.
        m_bus.Release();
        return outcome;
    }

    BusTransaction m_bus;
    bool m_open = false;  // a start went out and no stop since
    bool m_ahead = false;     // reads run ahead of their replies
    bool m_fellBack = false;  // the window lost a reply: the transfer is made again
    std::optional<unsigned> m_badCount;
};

}  // namespace

std::string MessageWhere(std::size_t message) {
    return message == 0 ? std::string() : "message " + std::to_string(message) + ": ";
}

Transfer EndedEarly(const BusTransaction& bus, const std::string& where,
                    const transaction::StepFailure& failure, const std::optional<Step>& cut) {
    if (cut) {
        return {-EINTR, where + "interrupted twice: " + transaction::DescribeCut(*cut)};
    }
    if (bus.WasInterrupted()) {
        return {-EINTR, "interrupted"};
    }
    const Fault fault = FaultOf(failure);
    return {-fault.errnum, where + fault.what};
}

Transfer RunMessages(CBusAdapter& adapter, std::span<i2c_msg> messages,
                     const transaction::InterruptCheck& interrupted) {
    for (const i2c_msg& message : messages) {
        if (!Valid(message)) {
            return {-EINVAL, "message not valid for this adapter"};
        }
    }
    return Runner(adapter, interrupted).RunAll(messages);
}

}  // namespace vorn::i2cdev
