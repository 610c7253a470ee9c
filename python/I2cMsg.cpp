// i2c_msg.read / i2c_msg.write and the sequence protocol smbus2 code relies on.
#include "python/I2cMsg.h"

#include <string>

#include "python/Arguments.h"

namespace vorn::python {
namespace {

namespace py = pybind11;

// Holds a message as an address, flags and one byte vector, and turns it into the buffer and
// length a transfer needs and back. For a write the vector is what goes out; for a read its size
// is the number of bytes wanted and its content is replaced afterwards. Smbus::Rdwr asks for
// WireBuffer and WireLength before the transfer and calls TakeRead once it succeeded, so a failed
// transfer leaves the message as it was. Flags and address can be changed from Python between
// creation and use, which is why block handling is decided from the flags at each of these steps.
constexpr unsigned kMaxAddress10 = 0x3FF;
// i2c-dev's limit for one message.
constexpr unsigned kMaxMessageLength = 8192;

// Built from pointer and size, so zero bytes inside the message do not cut it short.
py::bytes BytesOf(const I2cMsg& message) {
    return {reinterpret_cast<const char*>(message.data.data()), message.data.size()};
}

// I2C_M_RECV_LEN on a write has no effect on buffer or length here; both bits must be set.
bool ReadsBlock(const I2cMsg& message) {
    return message.IsRead() && (message.flags & I2C_M_RECV_LEN) != 0;
}

}  // namespace

// A block read of length 1 gives 33 zeroed bytes with the first set to 1; with length 2, for a
// PEC, 34 bytes starting with 2.
std::vector<std::uint8_t> I2cMsg::WireBuffer() const {
    std::vector<std::uint8_t> buffer = data;
    if (ReadsBlock(*this)) {
        buffer.assign(WireLength(), 0);
        buffer[0] = static_cast<std::uint8_t>(data.size());
    }
    return buffer;
}

// Must agree with the size of WireBuffer, since Rdwr passes the two side by side as one message's
// pointer and length.
std::size_t I2cMsg::WireLength() const {
    return ReadsBlock(*this) ? data.size() + I2C_SMBUS_BLOCK_MAX : data.size();
}

// Writes are left alone, so Rdwr can call this for all its messages without sorting them.
void I2cMsg::TakeRead(const std::vector<std::uint8_t>& buffer) {
    if (!IsRead()) {
        return;
    }
    // The device's count has replaced the first byte by now. With length 1 and a count of 4, five
    // bytes are kept: the count and the block. With length 2 it is six, the PEC last. The count
    // must be at most 32, the room WireBuffer added.
    const std::size_t length = ReadsBlock(*this) ? data.size() + buffer[0] : data.size();
    data.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
}

void BindI2cMsg(py::module_& module) {
    // The flags i2c_rdwr carries out, as the kernel's i2c-dev does.
    module.attr("I2C_M_RD") = I2C_M_RD;
    module.attr("I2C_M_TEN") = I2C_M_TEN;
    module.attr("I2C_M_RECV_LEN") = I2C_M_RECV_LEN;
    module.attr("I2C_M_NOSTART") = I2C_M_NOSTART;
    module.attr("I2C_M_IGNORE_NAK") = I2C_M_IGNORE_NAK;
    module.attr("I2C_M_NO_RD_ACK") = I2C_M_NO_RD_ACK;
    module.attr("I2C_M_REV_DIR_ADDR") = I2C_M_REV_DIR_ADDR;
    module.attr("I2C_M_STOP") = I2C_M_STOP;

    // No constructor is bound, so Python code gets a message through read or write and its first
    // values pass their checks.
    py::class_<I2cMsg>(module, "i2c_msg", R"(A message of an i2c_rdwr transfer, as smbus2's i2c_msg.

Make one with i2c_msg.read(address, length) or i2c_msg.write(address, buf).
After i2c_rdwr a read message holds the bytes read: iterate over it,
take len(msg), bytes(msg) or msg.buf. Set I2C_M_TEN in flags for a 10-bit
address (0 to 0x3ff), and the kernel's other I2C_M_* flags as i2c-dev takes
them: I2C_M_NOSTART, I2C_M_IGNORE_NAK, I2C_M_NO_RD_ACK, I2C_M_REV_DIR_ADDR,
I2C_M_STOP, and I2C_M_RECV_LEN on a read of length 1 (2 with a PEC byte)
for an SMBus block: the count byte, then that many bytes, which len then
counts too.)")
        .def_static(
            "read",
            [](py::handle address, py::handle length) {
                I2cMsg message;
                // The 10-bit limit applies even for a 7-bit device, because I2C_M_TEN can be set
                // only after the message exists. i2c_rdwr checks again against the final flags.
                message.addr =
                    static_cast<std::uint16_t>(IntArgument(address, "address", kMaxAddress10));
                message.flags = I2C_M_RD;
                const unsigned count = IntArgument(length, "length", kMaxMessageLength);
                if (count == 0) {
                    throw py::value_error("a read message needs a length of 1 at least");
                }
                // The zeros are placeholders that carry the length; bytes(msg) shows them until a
                // transfer fills them in.
                message.data.assign(count, 0);
                return message;
            },
            py::arg("address"), py::arg("length"),
            R"(read(address, length)

Prepares an i2c read transaction.

:param address: Slave address.
:type address: int
:param length: Number of bytes to read.
:type length: int
:return: New i2c_msg instance for read operation.
:rtype: i2c_msg)")
        .def_static(
            "write",
            [](py::handle address, py::handle buf) {
                // Flags stay 0, which means a write with a 7-bit address.
                I2cMsg message;
                message.addr =
                    static_cast<std::uint16_t>(IntArgument(address, "address", kMaxAddress10));
                message.data = BytesArgument(buf, "buf", kMaxMessageLength, BytesForm::Message);
                return message;
            },
            py::arg("address"), py::arg("buf"),
            R"(write(address, buf)

Prepares an i2c write transaction.

:param address: Slave address.
:type address: int
:param buf: Bytes to write. Either list of values or str.
:type buf: list
:return: New i2c_msg instance for write operation.
:rtype: i2c_msg)")
        .def_property(
            "addr", [](const I2cMsg& message) { return message.addr; },
            [](I2cMsg& message, py::handle address) {
                message.addr =
                    static_cast<std::uint16_t>(IntArgument(address, "addr", kMaxAddress10));
            },
            "The device's address, 7-bit (or 10-bit with I2C_M_TEN in flags).")
        .def_property(
            "flags", [](const I2cMsg& message) { return message.flags; },
            [](I2cMsg& message, py::handle flags) {
                // Combinations are not checked here. Adding I2C_M_RD to a write message makes it a
                // read of as many bytes as it held.
                message.flags = static_cast<std::uint16_t>(IntArgument(flags, "flags", 0xFFFF));
            },
            "The kernel's I2C_M_* flags: I2C_M_RD for a read, I2C_M_TEN for a 10-bit address, ...")
        .def_property_readonly(
            "len", [](const I2cMsg& message) { return message.data.size(); },
            "The number of bytes to read or write.")
        .def_property_readonly("buf", &BytesOf, "The message's bytes (those read, after i2c_rdwr).")
        .def(
            "__len__", [](const I2cMsg& message) { return message.data.size(); },
            "__len__()\n\nThe number of bytes to read or write.")
        .def(
            "__iter__",
            [](const I2cMsg& message) {
                // The iterator runs over a list copied now, so a transfer during the loop does not
                // change what it yields.
                py::list bytes;
                for (const std::uint8_t byte : message.data) {
                    bytes.append(byte);
                }
                return py::iter(bytes);
            },
            "__iter__()\n\nThe message's bytes as ints.")
        .def("__bytes__", &BytesOf, "__bytes__()\n\nThe message's bytes.")
        .def("__repr__",
             [](const I2cMsg& message) {
                 // Address and flags print in decimal: read(0x50, 2) shows as
                 // i2c_msg(80,1,b'\x00\x00').
                 return "i2c_msg(" + std::to_string(message.addr) + "," +
                        std::to_string(message.flags) + "," +
                        py::repr(BytesOf(message)).cast<std::string>() + ")";
             })
        .def("__str__", [](const I2cMsg& message) {
            // Latin-1 maps each byte to the character of the same number, so 0xE9 becomes é and no
            // byte value can fail, as it could with UTF-8.
            std::string text;
            for (const std::uint8_t byte : message.data) {
                text += static_cast<char>(byte);
            }
            return py::str(py::bytes(text).attr("decode")("latin-1"));
        });
}

}  // namespace vorn::python
