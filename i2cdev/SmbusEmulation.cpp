// The SMBus sizes as one or two I2C messages, the PEC added to writes and checked on reads.
#include "i2cdev/SmbusEmulation.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

#include "i2cdev/ByteDataAhead.h"
#include "transaction/DeviceAddress.h"
#include "transaction/RegisterOps.h"
#include "transaction/SmbusOps.h"

namespace vorn::i2cdev {
namespace {

// Turns one SMBus request into at most two i2c_msg entries over two stack buffers, runs them, and
// puts the reply into the caller's data. RunSmbus keeps a fixed order: check the request, copy the
// caller's data, shape the messages for the size, add the PEC's byte, transfer, check the PEC,
// write the reply. The caller's data changes only in that last step, so an error leaves it as it
// was. SmbusDataCopies tells separately what is copied in and out, and has to agree with RunSmbus
// on each size and direction.
constexpr unsigned kBlockMax = transaction::kSmbusBlockMax;
static_assert(kBlockMax == I2C_SMBUS_BLOCK_MAX);

// The address byte a message goes out with, as the PEC covers it.
std::uint8_t AddressByteOf(const i2c_msg& message) {
    // I2C_M_RD is bit 0, so it serves directly as the read/write bit: address 0x50 gives 0xA0 for
    // a write and 0xA1 for a read.
    return static_cast<std::uint8_t>(message.addr << 1 | (message.flags & I2C_M_RD));
}

// crc chains messages: 0 for the first, the write's result for the read after it. The sum covers
// len bytes, so len must leave out the PEC byte itself at the time of the call.
std::uint8_t MessagePec(std::uint8_t crc, const i2c_msg& message) {
    return transaction::MessagePec(AddressByteOf(message), {message.buf, message.len}, crc);
}

// The write message carries what an SMBus write sends after its address.
void SetWrite(i2c_msg& message, std::span<std::uint8_t> buffer, std::uint8_t command,
              std::span<const std::uint8_t> data, bool block) {
    // buffer has to be the one message.buf points at, since only the length is set here. The copy
    // has no bound of its own, so callers check a block's length first.
    const std::vector<std::uint8_t> bytes = transaction::SmbusWriteBytes(command, data, block);
    std::ranges::copy(bytes, buffer.begin());
    message.len = static_cast<__u16>(bytes.size());
}

std::span<const std::uint8_t> BlockOf(const i2c_smbus_data& data) {
    // block[0] is the count and the data starts at block[1]. The count is taken as it stands, so
    // it must have been checked against kBlockMax before.
    return {&data.block[1], data.block[0]};
}

// Both SmbusDataCopies and RunSmbus ask this. A size added here also needs a case in RunSmbus's
// switches and a width in SmbusDataCopies, which otherwise takes it for a block.
bool KnownSize(std::uint32_t size) {
    switch (size) {
        case I2C_SMBUS_QUICK:
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
        case I2C_SMBUS_BLOCK_DATA:
        case I2C_SMBUS_I2C_BLOCK_BROKEN:
        case I2C_SMBUS_BLOCK_PROC_CALL:
        case I2C_SMBUS_I2C_BLOCK_DATA:
            return true;
        default:
            return false;
    }
}

Transfer Invalid(const char* what) {
    return {-EINVAL, what};
}

}  // namespace

SmbusCopies SmbusDataCopies(const i2c_smbus_ioctl_data& request) {
    const std::uint32_t size = request.size;
    const bool write = request.read_write == I2C_SMBUS_WRITE;
    if (!KnownSize(size) || (!write && request.read_write != I2C_SMBUS_READ) ||
        size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && write)) {
        return {};
    }
    const bool call = size == I2C_SMBUS_PROC_CALL || size == I2C_SMBUS_BLOCK_PROC_CALL;
    SmbusCopies copies;
    copies.bytes = size == I2C_SMBUS_BYTE || size == I2C_SMBUS_BYTE_DATA ? sizeof(std::uint8_t)
                   : size == I2C_SMBUS_WORD_DATA || size == I2C_SMBUS_PROC_CALL
                       ? sizeof(std::uint16_t)
                       : sizeof(i2c_smbus_data::block);
    // An I2C block read needs block[0] from the caller as its length. I2C_SMBUS_I2C_BLOCK_BROKEN
    // does not: RunSmbus sets its read length to 32 itself.
    copies.in = write || call || size == I2C_SMBUS_I2C_BLOCK_DATA;
    // The calls send and receive whichever direction the request names, just as RunSmbus treats
    // them as reads.
    copies.out = !write || call;
    return copies;
}

Transfer RunSmbus(CBusAdapter& adapter, const SmbusTarget& target,
                  const i2c_smbus_ioctl_data& request,
                  const transaction::InterruptCheck& interrupted) {
    std::uint32_t size = request.size;
    std::uint8_t readWrite = request.read_write;
    if (!KnownSize(size)) {
        return Invalid("no such SMBus transaction size");
    }
    if (readWrite != I2C_SMBUS_READ && readWrite != I2C_SMBUS_WRITE) {
        return Invalid("neither a read nor a write");
    }
    // Quick and a written byte carry their one bit or byte in the request itself.
    const bool usesData =
        !(size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && readWrite == I2C_SMBUS_WRITE));
    if (usesData && request.data == nullptr) {
        return Invalid("no data");
    }
    i2c_smbus_data data{};
    if (usesData) {
        // The whole union is copied whatever the size, so request.data must point at a full
        // i2c_smbus_data even for one byte.
        data = *request.data;
    }
    if (size == I2C_SMBUS_I2C_BLOCK_BROKEN) {
        size = I2C_SMBUS_I2C_BLOCK_DATA;
        if (readWrite == I2C_SMBUS_READ) {
            // Only the local copy is changed; the caller sees the 32 when a successful read writes
            // block[0] back.
            data.block[0] = kBlockMax;
        }
    }

    // The longest write is command, count, 32 bytes and PEC, 35 in all. The longest reply is
    // count, 32 bytes and PEC, 34, which is also the len + 32 that I2C_M_RECV_LEN demands when len
    // is 2.
    std::array<std::uint8_t, kBlockMax + 3> out{};
    std::array<std::uint8_t, kBlockMax + 2> in{};
    const __u16 flags = target.tenBit ? I2C_M_TEN : 0;
    // The common shape is a one-byte write of the command, then a read whose length the size
    // decides. The cases below change only what differs from it.
    std::array<i2c_msg, 2> messages{
        {{target.address, flags, 1, out.data()},
         {target.address, static_cast<__u16>(flags | I2C_M_RD), 0, in.data()}}};
    std::size_t count = readWrite == I2C_SMBUS_READ ? 2 : 1;
    out[0] = request.command;
    switch (size) {
        case I2C_SMBUS_QUICK:
            // The read/write bit is the data.
            messages[0].len = 0;
            messages[0].flags =
                static_cast<__u16>(flags | (readWrite == I2C_SMBUS_READ ? I2C_M_RD : 0));
            count = 1;
            break;
        case I2C_SMBUS_BYTE:
            if (readWrite == I2C_SMBUS_READ) {
                // A read alone, from wherever the device points.
                messages[0].flags = static_cast<__u16>(flags | I2C_M_RD);
                count = 1;
            }
            // A written byte needs no change: the command in out[0] is the byte itself, and len is
            // already 1.
            break;
        case I2C_SMBUS_BYTE_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                messages[1].len = 1;
            } else {
                SetWrite(messages[0], out, request.command, {&data.byte, 1}, false);
            }
            break;
        case I2C_SMBUS_WORD_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                messages[1].len = transaction::kWordBytes;
            } else {
                SetWrite(messages[0], out, request.command, transaction::WordToBytes(data.word),
                         false);
            }
            break;
        case I2C_SMBUS_PROC_CALL:
            count = 2;
            // Set to a read so that the reply is written back at the end even if the request said
            // write.
            readWrite = I2C_SMBUS_READ;
            SetWrite(messages[0], out, request.command, transaction::WordToBytes(data.word), false);
            messages[1].len = transaction::kWordBytes;
            break;
        case I2C_SMBUS_BLOCK_DATA:
            if (readWrite == I2C_SMBUS_READ) {
                messages[1].flags |= I2C_M_RECV_LEN;
                messages[1].len = 1;  // the count byte; the count's bytes are added to it
            } else {
                if (data.block[0] > kBlockMax) {
                    return Invalid("block longer than 32 bytes");
                }
                SetWrite(messages[0], out, request.command, BlockOf(data), true);
            }
            break;
        case I2C_SMBUS_BLOCK_PROC_CALL:
            count = 2;
            readWrite = I2C_SMBUS_READ;
            if (data.block[0] > kBlockMax) {
                return Invalid("block longer than 32 bytes");
            }
            SetWrite(messages[0], out, request.command, BlockOf(data), true);
            messages[1].flags |= I2C_M_RECV_LEN;
            messages[1].len = 1;
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            if (data.block[0] > kBlockMax) {
                return Invalid("block longer than 32 bytes");
            }
            if (readWrite == I2C_SMBUS_READ) {
                // No count byte travels in this size, so the caller's block[0] alone decides how
                // much is read.
                messages[1].len = data.block[0];
            } else {
                SetWrite(messages[0], out, request.command, BlockOf(data), false);
            }
            break;
        default:
            return Invalid("no such SMBus transaction size");
    }

    // Quick has no PEC, and an I2C block is plain I2C.
    const bool wantsPec = target.pec && size != I2C_SMBUS_QUICK && size != I2C_SMBUS_I2C_BLOCK_DATA;
    std::uint8_t partialPec = 0;
    // Taken only now, because the switch may have changed count. For a read byte it is
    // messages[0].
    i2c_msg& last = messages[count - 1];
    if (wantsPec) {
        if ((messages[0].flags & I2C_M_RD) == 0) {
            if (count == 1) {
                // The sum is taken before len grows, so the PEC does not cover itself. A byte data
                // write has len 2: its PEC goes to out[2] and len becomes 3.
                out[messages[0].len] = MessagePec(0, messages[0]);
                ++messages[0].len;
            } else {
                // With a read to follow, nothing is appended: the write's sum is carried on into
                // the check of the reply.
                partialPec = MessagePec(0, messages[0]);
            }
        }
        if ((last.flags & I2C_M_RD) != 0) {
            // Makes room for the device's PEC: a word read asks for 3 bytes, a block read starts
            // at 2 and grows by the count.
            ++last.len;
        }
    }

    // A plain read byte data (i2cdump's default) waits only for its address bytes' replies.
    const bool ahead = size == I2C_SMBUS_BYTE_DATA && readWrite == I2C_SMBUS_READ && !wantsPec &&
                       !target.tenBit && target.address <= transaction::kMaxAddress7 &&
                       adapter.Windowed();
    // Both ways leave the byte in in[0], so the code below need not know which one ran. A 7-bit
    // address out of range goes to RunMessages, which refuses it with EINVAL.
    Transfer outcome =
        ahead ? ReadByteDataAhead(adapter, target.address, request.command, in[0], interrupted)
              : RunMessages(adapter, std::span(messages.data(), count), interrupted);
    if (outcome.result < 0) {
        return outcome;
    }
    outcome.result = 0;
    if (wantsPec && (last.flags & I2C_M_RD) != 0) {
        // Taking the PEC off len first keeps it out of the sum. A block reply of 4 bytes ends with
        // len 6: buf[5] is the PEC, and the sum covers the count and the 4 bytes.
        const std::uint8_t received = last.buf[--last.len];
        if (received != MessagePec(partialPec, last)) {
            return {-EBADMSG, "PEC mismatch"};
        }
    }
    if (readWrite != I2C_SMBUS_READ) {
        return outcome;
    }
    switch (size) {
        case I2C_SMBUS_BYTE:
            // A read byte ran as messages[0], whose buffer is out, so the reply has replaced the
            // command there.
            request.data->byte = out[0];
            break;
        case I2C_SMBUS_BYTE_DATA:
            request.data->byte = in[0];
            break;
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            request.data->word = transaction::WordFromBytes(in[0], in[1]);
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            request.data->block[0] = data.block[0];
            std::copy_n(in.begin(), data.block[0], &request.data->block[1]);
            break;
        case I2C_SMBUS_BLOCK_DATA:
        case I2C_SMBUS_BLOCK_PROC_CALL:
            // Copies the count and its bytes but not the PEC behind them. RunMessages has held the
            // count to 1..32, so at most 33 bytes go into the 34 of block.
            std::memcpy(request.data->block, in.data(), in[0] + 1U);
            break;
        default:
            break;
    }
    return outcome;
}

}  // namespace vorn::i2cdev
