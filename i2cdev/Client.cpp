// The i2c-dev calls of one open: argument checks as the kernel's i2c-dev makes them, then the
// transfer on the shared board.
#include "i2cdev/Client.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "i2cdev/CallerMemory.h"
#include "i2cdev/MessageRunner.h"
#include "i2cdev/SmbusEmulation.h"
#include "transaction/DeviceAddress.h"

namespace vorn::i2cdev {
namespace {

void* Pointer(unsigned long arg) {
    return reinterpret_cast<void*>(arg);  // NOLINT: ioctl(2) passes pointers as its argument
}

int Finish(const Transfer& transfer, std::string* what) {
    if (what != nullptr) {
        *what = transfer.what;
    }
    return transfer.result;
}

int Refused(int errnum, const char* why, std::string* what) {
    return Finish({-errnum, why}, what);
}

}  // namespace

std::unique_ptr<Client> Client::Open(const BoardRequest& request, BoardOpening& opening) {
    BoardRef board = BoardRef::Acquire(request, opening);
    if (!board.IsValid()) {
        return nullptr;
    }
    return std::unique_ptr<Client>(new Client(std::move(board), request.interrupted));
}

void Client::SetInterruptCheck(transaction::InterruptCheck interrupted) {
    std::lock_guard lock(m_callMutex);
    m_interrupted = std::move(interrupted);
}

void Client::Close() {
    if (!m_board.IsValid()) {
        m_closed = true;
        m_board.Release();  // inherited or already given back: lets go of nothing
        return;
    }
    std::lock_guard lock(m_callMutex);
    m_closed = true;
    m_board.Release();
}

int Client::SetAddress(unsigned long address) {
    const unsigned long limit = m_tenBit ? transaction::kMaxAddress10 : transaction::kMaxAddress7;
    if (address > limit) {
        return -EINVAL;
    }
    // No kernel driver binds to the board, so I2C_SLAVE finds no address taken.
    m_address = static_cast<std::uint16_t>(address);
    return 0;
}

int Client::Ioctl(unsigned long request, unsigned long arg, std::string* what) {
    if (m_closed) {
        return -EBADF;
    }
    switch (request) {
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
            return SetAddress(arg);
        case I2C_TENBIT:
            m_tenBit = arg != 0;
            return 0;
        case I2C_PEC:
            m_pec = arg != 0;
            return 0;
        case I2C_FUNCS:
            return WriteToCaller(Pointer(arg), kFunctionality);
        case I2C_RDWR: {
            i2c_rdwr_ioctl_data transfer{};
            if (ReadFromCaller(transfer, Pointer(arg)) != 0) {
                return Refused(EFAULT, "the transfer's address is not readable", what);
            }
            return Rdwr(transfer, what);
        }
        case I2C_SMBUS: {
            i2c_smbus_ioctl_data call{};
            if (ReadFromCaller(call, Pointer(arg)) != 0) {
                return Refused(EFAULT, "the call's address is not readable", what);
            }
            return Smbus(call, what);
        }
        case I2C_RETRIES:
        case I2C_TIMEOUT:
            // Kept as the kernel keeps them; the board's own time-outs bound every exchange,
            // and it never loses an arbitration that a retry would repeat.
            return arg > INT_MAX ? -EINVAL : 0;
        default:
            return -ENOTTY;
    }
}

int Client::Rdwr(const i2c_rdwr_ioctl_data& transfer, std::string* what) {
    if (transfer.msgs == nullptr || transfer.nmsgs == 0) {
        return Refused(EINVAL, "no messages", what);
    }
    if (transfer.nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
        return Refused(EINVAL, "more messages than the kernel takes (42)", what);
    }
    // The transfer runs on copies, and reads reach the caller only when all of it succeeded.
    std::vector<i2c_msg> messages(transfer.nmsgs);
    if (CopyFromCaller(messages.data(), transfer.msgs, messages.size() * sizeof(i2c_msg)) != 0) {
        return Refused(EFAULT, "the messages' address is not readable", what);
    }
    const std::vector<i2c_msg> callers = messages;
    std::vector<std::vector<std::uint8_t>> buffers(transfer.nmsgs);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        i2c_msg& message = messages[i];
        if (message.len > kMaxMessageLength) {
            return Refused(EINVAL, "message longer than 8192 bytes", what);
        }
        // Read buffers too are copied in first, as i2c-dev copies them.
        buffers[i].resize(message.len);
        if (CopyFromCaller(buffers[i].data(), message.buf, message.len) != 0) {
            return Refused(EFAULT, "a message's buffer is not readable", what);
        }
        message.buf = buffers[i].data();
        if ((message.flags & I2C_M_RECV_LEN) != 0) {
            // buf[0] holds the bytes read besides the count's (1, or 2 with a PEC); the buffer
            // must hold them and the longest block.
            if ((message.flags & I2C_M_RD) == 0 || message.len == 0 || message.buf[0] < 1 ||
                message.len < message.buf[0] + I2C_SMBUS_BLOCK_MAX) {
                return Refused(EINVAL, "block read message without room for its count", what);
            }
            message.len = message.buf[0];
        }
    }
    int result = Messages(messages.data(), messages.size(), what);
    if (result < 0) {
        return result;
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if ((messages[i].flags & I2C_M_RD) != 0 &&
            CopyToCaller(callers[i].buf, messages[i].buf, messages[i].len) != 0) {
            result = Refused(EFAULT, "a read message's buffer is not writable", what);
        }
    }
    return result;
}

int Client::Messages(i2c_msg* messages, std::size_t count, std::string* what) {
    return Transact(what, [&](CBusAdapter& adapter) {
        return Finish(RunMessages(adapter, {messages, count}, m_interrupted), what);
    });
}

int Client::Smbus(const i2c_smbus_ioctl_data& call, std::string* what) {
    const SmbusTarget target{m_address, m_tenBit, m_pec};
    // The data the call reads and writes, on a copy of the caller's.
    const SmbusCopies copies = SmbusDataCopies(call);
    i2c_smbus_data data{};
    i2c_smbus_ioctl_data request = call;
    if (copies.bytes > 0 && call.data != nullptr) {
        if (copies.in && CopyFromCaller(&data, call.data, copies.bytes) != 0) {
            return Refused(EFAULT, "the SMBus data is not readable", what);
        }
        request.data = &data;
    }
    const int result = Transact(what, [&](CBusAdapter& adapter) {
        return Finish(RunSmbus(adapter, target, request, m_interrupted), what);
    });
    if (result == 0 && request.data == &data && copies.out &&
        CopyToCaller(call.data, &data, copies.bytes) != 0) {
        return Refused(EFAULT, "the SMBus data is not writable", what);
    }
    return result;
}

ssize_t Client::Read(void* buffer, std::size_t count, std::string* what) {
    count = std::min(count, kMaxMessageLength);
    std::vector<std::uint8_t> bytes(count);
    i2c_msg message{m_address, static_cast<__u16>((m_tenBit ? I2C_M_TEN : 0) | I2C_M_RD),
                    static_cast<__u16>(count), bytes.data()};
    const int result = Messages(&message, 1, what);
    if (result < 0) {
        return result;
    }
    // As i2c-dev, the read is on the wire before the buffer is found bad.
    if (CopyToCaller(buffer, bytes.data(), count) != 0) {
        return Refused(EFAULT, "the read buffer is not writable", what);
    }
    return static_cast<ssize_t>(count);
}

ssize_t Client::Write(const void* buffer, std::size_t count, std::string* what) {
    count = std::min(count, kMaxMessageLength);
    std::vector<std::uint8_t> bytes(count);
    if (CopyFromCaller(bytes.data(), buffer, count) != 0) {
        return Refused(EFAULT, "the write buffer is not readable", what);
    }
    i2c_msg message{m_address, static_cast<__u16>(m_tenBit ? I2C_M_TEN : 0),
                    static_cast<__u16>(count), bytes.data()};
    const int result = Messages(&message, 1, what);
    return result < 0 ? result : static_cast<ssize_t>(count);
}

}  // namespace vorn::i2cdev
