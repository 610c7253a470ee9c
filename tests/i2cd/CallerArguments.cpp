// The argument blocks, field by field, in either layout.
#include "tests/i2cd/CallerArguments.h"

#include <algorithm>
#include <cstring>

namespace vorn::i2cd {
namespace {

// Builds ioctl arguments as raw bytes in CallerMemory, so that one test can run with native
// structs or a 32-bit program's. Each data buffer, the message array and the outer argument get a
// block of their own, linked by pointers of the layout's width. RdwrCall and SmbusCall also record
// the buffers the call may fill, which Results() copies out for comparison. SetMessageLength later
// edits the same array in place and must be given the same abi.
std::size_t MessageSize(CallerAbi abi) {
    return abi == CallerAbi::Compat32 ? 12 : sizeof(i2c_msg);
}

// Writes exactly sizeof(T) bytes, so the value must already have the field's own width.
template <typename T>
void Put(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}

// The 32-bit layout keeps only the low half of the address, so its blocks have to come from a
// CallerMemory made with low set.
void PutPointer(std::uint8_t* at, CallerAbi abi, std::uint64_t pointer) {
    if (abi == CallerAbi::Compat32) {
        Put(at, static_cast<std::uint32_t>(pointer));
    } else {
        Put(at, pointer);
    }
}

}  // namespace

std::vector<Bytes> CallerCall::Results() const {
    std::vector<Bytes> bytes;
    for (const auto& [at, length] : results) {
        bytes.emplace_back(at, at + length);
    }
    return bytes;
}

CallerCall RdwrCall(CallerMemory& memory, CallerAbi abi, std::vector<MsgSpec> messages,
                    std::optional<std::uint64_t> msgs, std::optional<std::uint32_t> count) {
    CallerCall call;
    call.cmd = I2C_RDWR;
    const std::size_t size = MessageSize(abi);
    std::uint8_t* array = memory.Block(size * messages.size());
    call.messages = array;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        MsgSpec& message = messages[i];
        std::uint8_t* entry = array + i * size;
        std::uint8_t* buffer = memory.Block(message.data.size());
        std::copy(message.data.begin(), message.data.end(), buffer);
        Put(entry + offsetof(i2c_msg, addr), message.addr);
        Put(entry + offsetof(i2c_msg, flags), message.flags);
        // An overriding length changes this field alone: two data bytes with len 100 still get a
        // two-byte block.
        Put(entry + offsetof(i2c_msg, len),
            message.len.value_or(static_cast<std::uint16_t>(message.data.size())));
        PutPointer(entry + (abi == CallerAbi::Compat32 ? 8 : offsetof(i2c_msg, buf)), abi,
                   message.buf.value_or(AddressOf(buffer)));
        // Only read buffers are recorded, at their allocated size and not at an overriding len.
        if ((message.flags & I2C_M_RD) != 0) {
            call.results.emplace_back(buffer, message.data.size());
        }
    }
    const bool compat = abi == CallerAbi::Compat32;
    std::uint8_t* block = memory.Block(compat ? 8 : sizeof(i2c_rdwr_ioctl_data));
    PutPointer(block, abi, msgs.value_or(AddressOf(array)));
    Put(block + (compat ? 4 : offsetof(i2c_rdwr_ioctl_data, nmsgs)),
        count.value_or(static_cast<std::uint32_t>(messages.size())));
    call.arg = AddressOf(block);
    return call;
}

CallerCall SmbusCall(CallerMemory& memory, CallerAbi abi, std::uint8_t readWrite,
                     std::uint8_t command, std::uint32_t size, std::optional<Bytes> data,
                     std::optional<std::uint64_t> dataAt) {
    CallerCall call;
    call.cmd = I2C_SMBUS;
    std::uint64_t pointer = 0;
    if (data) {
        std::uint8_t* dataBlock = memory.Block(sizeof(i2c_smbus_data));
        // Longer data is cut to the union's size; shorter data leaves zeros behind it, as the
        // block starts zeroed.
        std::copy_n(data->begin(), std::min(data->size(), sizeof(i2c_smbus_data)), dataBlock);
        pointer = AddressOf(dataBlock);
        // Recorded for writes as well as reads, so a test can also see whether a write left the
        // union alone.
        call.results.emplace_back(dataBlock, sizeof(i2c_smbus_data));
    }
    const bool compat = abi == CallerAbi::Compat32;
    std::uint8_t* block = memory.Block(compat ? 12 : sizeof(i2c_smbus_ioctl_data));
    // These three fields sit at the same offsets in both layouts; only the width of the pointer
    // after them differs.
    Put(block + offsetof(i2c_smbus_ioctl_data, read_write), readWrite);
    Put(block + offsetof(i2c_smbus_ioctl_data, command), command);
    Put(block + offsetof(i2c_smbus_ioctl_data, size), size);
    PutPointer(block + (compat ? 8 : offsetof(i2c_smbus_ioctl_data, data)), abi,
               dataAt.value_or(pointer));
    call.arg = AddressOf(block);
    return call;
}

// The length comes before the pointer, so its offset fits both layouts: message 1 of a 32-bit
// array has it at 12 + 4 = 16. The index is not checked, and the call must come from RdwrCall.
void SetMessageLength(const CallerCall& call, CallerAbi abi, std::size_t i, std::uint16_t len) {
    Put(call.messages + i * MessageSize(abi) + offsetof(i2c_msg, len), len);
}

}  // namespace vorn::i2cd
