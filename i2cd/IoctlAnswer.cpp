// The retry steps of each i2c-dev ioctl, in the order the kernel's i2c-dev copies its arguments:
// the argument block, then (I2C_RDWR) the message array, then the messages' buffers.
#include "i2cd/IoctlAnswer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "i2cdev/Client.h"

namespace vorn::i2cd {
namespace {

// Where the fields of the argument blocks lie for each word size (the kernel's i2c-dev.h and its
// compat structs: pointers are 8 or 4 bytes, aligned to their size).
struct Layout {
    std::size_t rdwrSize;     // i2c_rdwr_ioctl_data: msgs, nmsgs
    std::size_t rdwrCount;    // offset of nmsgs
    std::size_t messageSize;  // i2c_msg: addr, flags, len, buf
    std::size_t messageBuf;   // offset of buf
    std::size_t smbusSize;    // i2c_smbus_ioctl_data: read_write, command, size, data
    std::size_t smbusData;    // offset of data
    std::size_t pointerSize;  // also unsigned long, for I2C_FUNCS
};

// On a 64-bit build: 16 bytes with nmsgs at 8, messages of 16 bytes with buf at 8, and an SMBus
// block of 16 bytes with data at 8.
constexpr Layout kNative{sizeof(i2c_rdwr_ioctl_data),
                         offsetof(i2c_rdwr_ioctl_data, nmsgs),
                         sizeof(i2c_msg),
                         offsetof(i2c_msg, buf),
                         sizeof(i2c_smbus_ioctl_data),
                         offsetof(i2c_smbus_ioctl_data, data),
                         sizeof(void*)};
// The same with 4-byte pointers: msgs takes 0 to 3, so nmsgs is at 4; a message has 6 bytes of
// fields, 2 of padding and buf at 8, 12 in all; the SMBus block has two single bytes, padding,
// size at 4 and data at 8.
constexpr Layout kCompat32{8, 4, 12, 8, 12, 8, 4};

const Layout& LayoutFor(CallerAbi abi) {
    return abi == CallerAbi::Compat32 ? kCompat32 : kNative;
}

// The caller checks first that the field lies within bytes. The copy through memcpy also serves
// offsets that are not aligned for T, which a plain cast would not.
template <typename T>
T Field(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

std::uint64_t PointerField(const Layout& layout, std::span<const std::uint8_t> bytes,
                           std::size_t offset) {
    // A 4-byte pointer is widened with zeros, so that the rest of the code handles addresses of
    // one type.
    return layout.pointerSize == 4 ? Field<std::uint32_t>(bytes, offset)
                                   : Field<std::uint64_t>(bytes, offset);
}

IoctlAnswer Result(int result, std::vector<std::uint8_t> data = {}) {
    IoctlAnswer answer;
    answer.result = result;
    // An error carries no bytes: data given along with a negative result is dropped.
    if (result >= 0) {
        answer.data = std::move(data);
    }
    return answer;
}

IoctlAnswer Retry(std::vector<CallerSpan> in, std::vector<CallerSpan> out = {}) {
    IoctlAnswer answer;
    answer.retry = true;
    answer.in = std::move(in);
    answer.out = std::move(out);
    return answer;
}

std::size_t TotalLength(const std::vector<CallerSpan>& spans) {
    std::size_t total = 0;
    for (const CallerSpan& span : spans) {
        total += span.length;
    }
    return total;
}

struct CallerMessage {
    // The caller's address is kept apart from message.buf, since it means nothing in this process;
    // buf is set later, in the copies, to memory of our own.
    i2c_msg message{};      // buf: none yet
    std::uint64_t buf = 0;  // in the caller's memory
};

IoctlAnswer AnswerRdwr(BusCalls& bus, const Layout& layout, std::uint64_t arg,
                       std::span<const std::uint8_t> in, std::size_t outRoom) {
    const CallerSpan block{arg, layout.rdwrSize};
    // The first step comes with nothing copied in, so only the block can be named; where the array
    // lies is known once the block is here.
    if (in.size() < block.length) {
        return Retry({block});
    }
    const std::uint64_t msgs = PointerField(layout, in, 0);
    const auto count = Field<std::uint32_t>(in, layout.rdwrCount);
    // This also bounds count before it sizes the array and the vectors below.
    if (msgs == 0 || count == 0 || count > I2C_RDWR_IOCTL_MAX_MSGS) {
        return Result(-EINVAL);
    }
    // Two messages of a 64-bit caller: 16 bytes of block and 2 * 16 of array, so the buffers start
    // at byte 48.
    const CallerSpan array{msgs, count * layout.messageSize};
    if (in.size() < block.length + array.length) {
        return Retry({block, array});
    }

    // The buffers up to the first message that is too long: the kernel copies each message's
    // buffer in turn, and gives up at that one.
    std::vector<CallerMessage> messages(count);
    std::vector<CallerSpan> inSpans{block, array};
    std::vector<CallerSpan> outSpans;
    bool tooLong = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto entry = in.subspan(block.length + i * layout.messageSize, layout.messageSize);
        CallerMessage& caller = messages[i];
        // addr, flags and len are 16-bit fields at the same offsets in both layouts, so the native
        // offsetof serves for both; only the pointer needs the layout.
        caller.message.addr = Field<__u16>(entry, offsetof(i2c_msg, addr));
        caller.message.flags = Field<__u16>(entry, offsetof(i2c_msg, flags));
        caller.message.len = Field<__u16>(entry, offsetof(i2c_msg, len));
        caller.buf = PointerField(layout, entry, layout.messageBuf);
        if (caller.message.len > i2cdev::kMaxMessageLength) {
            tooLong = true;
            break;
        }
        // An empty message names no memory, so its pointer is not looked at, but it stays in the
        // transfer.
        if (caller.message.len > 0) {
            // Buffers of read messages are copied in as well: their old content goes back where
            // the bus fills only a part.
            inSpans.push_back({caller.buf, caller.message.len});
            if ((caller.message.flags & I2C_M_RD) != 0) {
                outSpans.push_back({caller.buf, caller.message.len});
            }
        }
    }
    const std::size_t inTotal = TotalLength(inSpans);
    // A transfer that will be refused has no answer, so no room is expected for it.
    const std::size_t outTotal = tooLong ? 0 : TotalLength(outSpans);
    // Equality, not "at least": the copying below relies on these lengths. A write of 2 bytes and
    // a read of 4 from a 64-bit caller need 48 + 2 + 4 = 54 bytes in and room for 4 out.
    if (in.size() != inTotal || outRoom != outTotal) {
        // The first time, or the caller changed its arguments meanwhile: ask for what they name.
        return Retry(std::move(inSpans), tooLong ? std::vector<CallerSpan>{} : std::move(outSpans));
    }
    // Refused only after the earlier buffers came in, so a bad pointer among them gives EFAULT
    // rather than EINVAL.
    if (tooLong) {
        return Result(-EINVAL);
    }

    std::vector<std::vector<std::uint8_t>> buffers(count);
    std::vector<i2c_msg> copies(count);
    // The buffers follow the array without gaps, in message order, as inSpans named them. In the
    // example above the first is at 48 and the second at 50.
    std::size_t offset = block.length + array.length;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t length = messages[i].message.len;
        buffers[i].assign(in.begin() + static_cast<std::ptrdiff_t>(offset),
                          in.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
        copies[i] = messages[i].message;
        // The pointer holds through the transfer because buffers has its full size already and no
        // element is resized after this.
        copies[i].buf = buffers[i].data();
    }
    const i2c_rdwr_ioctl_data transfer{copies.data(), count};
    const int result = bus.Rdwr(transfer);
    if (result < 0) {
        return Result(result);
    }
    // Each read buffer goes back whole: bytes a block read did not fill are the caller's own.
    std::vector<std::uint8_t> data;
    data.reserve(outTotal);
    for (std::size_t i = 0; i < count; ++i) {
        // The same messages, in the same order, as in outSpans; an empty one adds nothing, so data
        // comes to outTotal bytes.
        if ((messages[i].message.flags & I2C_M_RD) != 0) {
            data.insert(data.end(), buffers[i].begin(), buffers[i].end());
        }
    }
    return Result(result, std::move(data));
}

// The bytes of i2c_smbus_data a size moves, as the kernel's i2c-dev copies them.
std::size_t SmbusDataSize(std::uint32_t size) {
    switch (size) {
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
            return sizeof(i2c_smbus_data::byte);
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            return sizeof(i2c_smbus_data::word);
        default:
            // The block is 34 bytes: a count, up to 32 data bytes and one spare. QUICK would end
            // here too, but AnswerSmbus answers it before it asks for a size.
            return sizeof(i2c_smbus_data::block);
    }
}

bool KnownSmbusSize(std::uint32_t size) {
    return size <= I2C_SMBUS_I2C_BLOCK_DATA;  // QUICK (0) .. I2C_BLOCK_DATA (8), all defined
}

IoctlAnswer AnswerSmbus(BusCalls& bus, const Layout& layout, std::uint64_t arg,
                        std::span<const std::uint8_t> in, std::size_t outRoom) {
    const CallerSpan block{arg, layout.smbusSize};
    if (in.size() < block.length) {
        return Retry({block});
    }
    i2c_smbus_ioctl_data call{};
    call.read_write = Field<std::uint8_t>(in, offsetof(i2c_smbus_ioctl_data, read_write));
    call.command = Field<std::uint8_t>(in, offsetof(i2c_smbus_ioctl_data, command));
    call.size = Field<std::uint32_t>(in, offsetof(i2c_smbus_ioctl_data, size));
    const std::uint64_t dataAddress = PointerField(layout, in, layout.smbusData);
    // Checked before anything is derived from size or direction; call.data is still null here, so
    // the bus gets no buffer.
    if (!KnownSmbusSize(call.size) ||
        (call.read_write != I2C_SMBUS_READ && call.read_write != I2C_SMBUS_WRITE)) {
        return Result(bus.Smbus(call));  // refused with the core's own words
    }
    // These two have all they need in the block (the direction, or the byte in command), so a data
    // pointer is ignored even when it is set.
    const bool noData = call.size == I2C_SMBUS_QUICK ||
                        (call.size == I2C_SMBUS_BYTE && call.read_write == I2C_SMBUS_WRITE);
    if (noData) {
        return Result(bus.Smbus(call));
    }
    if (dataAddress == 0) {
        return Result(bus.Smbus(call));  // data nullptr: EINVAL, as the kernel's
    }
    const std::size_t dataSize = SmbusDataSize(call.size);
    // Process calls move data both ways. An I2C block read is copied in too, because the caller
    // puts the length it wants in the first byte.
    const bool copyIn = call.size == I2C_SMBUS_PROC_CALL ||
                        call.size == I2C_SMBUS_BLOCK_PROC_CALL ||
                        call.size == I2C_SMBUS_I2C_BLOCK_DATA || call.read_write == I2C_SMBUS_WRITE;
    const bool copyOut = call.size == I2C_SMBUS_PROC_CALL ||
                         call.size == I2C_SMBUS_BLOCK_PROC_CALL ||
                         call.read_write == I2C_SMBUS_READ;
    const CallerSpan data{dataAddress, dataSize};
    std::vector<CallerSpan> inSpans{block};
    if (copyIn) {
        inSpans.push_back(data);
    }
    std::vector<CallerSpan> outSpans;
    if (copyOut) {
        outSpans.push_back(data);
    }
    // For a 64-bit caller, a byte data read needs 16 bytes in and room for 1; a word write needs
    // 16 + 2 = 18 in and no room.
    if (in.size() != TotalLength(inSpans) || outRoom != TotalLength(outSpans)) {
        return Retry(std::move(inSpans), std::move(outSpans));
    }
    // Zeroed, so that what a read does not fill goes back as zeros and not as old stack bytes.
    i2c_smbus_data local{};
    if (copyIn) {
        std::memcpy(&local, in.data() + block.length, dataSize);
    }
    call.data = &local;
    const int result = bus.Smbus(call);
    if (result < 0 || !copyOut) {
        return Result(result);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&local);
    return Result(result, {bytes, bytes + dataSize});
}

IoctlAnswer AnswerFuncs(const Layout& layout, std::uint64_t arg, std::size_t outRoom) {
    const CallerSpan value{arg, layout.pointerSize};
    // Nothing is read from the caller, so the first step names only the room for the answer: 4 or
    // 8 bytes.
    if (outRoom != value.length) {
        return Retry({}, {value});
    }
    std::vector<std::uint8_t> data(layout.pointerSize);
    const std::uint64_t funcs = i2cdev::kFunctionality;
    std::memcpy(data.data(), &funcs, layout.pointerSize);  // little-endian: the low bytes first
    return Result(0, std::move(data));
}

}  // namespace

IoctlAnswer AnswerIoctl(BusCalls& bus, unsigned int cmd, std::uint64_t arg,
                        std::span<const std::uint8_t> in, std::size_t outRoom, CallerAbi abi) {
    const Layout& layout = LayoutFor(abi);
    switch (cmd) {
        // These carry their value in arg itself and not behind a pointer, so they are answered in
        // one step, without a retry.
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
        case I2C_TENBIT:
        case I2C_PEC:
        case I2C_RETRIES:
        case I2C_TIMEOUT:
            // A 32-bit caller's value is its unsigned long.
            return Result(bus.Setting(
                cmd,
                static_cast<unsigned long>(abi == CallerAbi::Compat32 ? arg & 0xFFFFFFFFu : arg)));
        case I2C_FUNCS:
            return AnswerFuncs(layout, arg, outRoom);
        case I2C_RDWR:
            return AnswerRdwr(bus, layout, arg, in, outRoom);
        case I2C_SMBUS:
            return AnswerSmbus(bus, layout, arg, in, outRoom);
        default:
            return Result(-ENOTTY);
    }
}

ReadAnswer AnswerRead(BusCalls& bus, std::size_t count) {
    ReadAnswer answer;
    answer.data.resize(std::min(count, i2cdev::kMaxMessageLength));
    answer.result = bus.Read(answer.data.data(), answer.data.size());
    // Cut to what was really read; an error or an empty read leaves no data.
    answer.data.resize(answer.result > 0 ? static_cast<std::size_t>(answer.result) : 0);
    return answer;
}

ssize_t AnswerWrite(BusCalls& bus, std::span<const std::uint8_t> bytes) {
    // The rest of a longer write is not sent; the result tells the caller how much was taken.
    return bus.Write(bytes.data(), std::min(bytes.size(), i2cdev::kMaxMessageLength));
}

}  // namespace vorn::i2cd
