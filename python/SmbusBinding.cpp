// vorn.SMBus: the smbus2 calls with their names, arguments, results and errors, and I2cFunc.
#include "python/SmbusBinding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "python/Arguments.h"
#include "python/Smbus.h"

namespace vorn::python {
namespace {

namespace py = pybind11;

// Limits RdWr applies to its messages: 127 for a 7-bit address, 1023 for a ten-bit one. The other
// calls hand the address to Smbus::Call as it came from Python.
constexpr unsigned kMaxAddress7 = 0x7F;
constexpr unsigned kMaxAddress10 = 0x3FF;
constexpr unsigned kByteMax = 0xFF;
constexpr unsigned kWordMax = 0xFFFF;
// 32 data bytes. It bounds a block sent as well as the length asked of read_i2c_block_data; with
// the count byte in front, such a block still fits the block array of i2c_smbus_data.
constexpr std::size_t kBlockMax = I2C_SMBUS_BLOCK_MAX;

// Serves registers and byte values alike. The cast would drop higher bits silently, so it depends
// on IntArgument holding the value to 0..255.
std::uint8_t Byte(py::handle value, const char* name) {
    return static_cast<std::uint8_t>(IntArgument(value, name, kByteMax));
}

// Fills the word member of the union as a plain number. The byte order belongs to the transfer,
// where 0x1234 goes out as 0x34, then 0x12.
i2c_smbus_data WordData(py::handle value) {
    i2c_smbus_data data{};
    data.word = static_cast<__u16>(IntArgument(value, "value", kWordMax));
    return data;
}

// A block to send: its length, then its bytes, as i2c_smbus_data holds one.
i2c_smbus_data BlockData(py::handle bytes) {
    // The limit has to hold before the copy below: block is a fixed array, and a longer sequence
    // would be written past its end.
    const std::vector<std::uint8_t> block =
        BytesArgument(bytes, "data", kBlockMax, BytesForm::Sequence);
    i2c_smbus_data data{};
    data.block[0] = static_cast<__u8>(block.size());
    // Data starts at index 1, behind the count: the bytes 0x10, 0x20, 0x30 become block = 3, 0x10,
    // 0x20, 0x30.
    std::copy(block.begin(), block.end(), &data.block[1]);
    return data;
}

// The length comes from block[0]: block = 2, 0xAB, 0xCD gives the Python list [171, 205], and a
// count of 0 an empty list. The count must not exceed the array, so pass only blocks that have
// been through SmbusCall.
std::vector<int> BlockOf(const i2c_smbus_data& data) {
    return {&data.block[1], &data.block[1 + data.block[0]]};
}

// One I2C_SMBUS call; its reply.
i2c_smbus_data SmbusCall(Smbus& bus, py::handle address, std::uint8_t readWrite,
                         std::uint8_t command, std::uint32_t size, i2c_smbus_data data = {}) {
    // data is this function's own copy and serves both ways: Call gets the request through the
    // pointer and leaves any reply in the same storage. A reader then picks the member that
    // matches size (byte, word or block), and a plain write drops the result.
    bus.Call(address, readWrite, command, size, &data);
    return data;
}

// Checks every message and only then calls Rdwr, once, with the whole list. A bad third message
// therefore stops the call before the first two have reached the bus.
void RdWr(Smbus& bus, const py::args& messages) {
    if (messages.empty() || messages.size() > I2C_RDWR_IOCTL_MAX_MSGS) {
        throw py::value_error("i2c_rdwr takes 1 to " + std::to_string(I2C_RDWR_IOCTL_MAX_MSGS) +
                              " messages");
    }
    // Pointers to the caller's own messages, not copies, so that the bytes read land in the
    // objects Python holds. The args tuple keeps a reference to each until this function returns,
    // which keeps the pointers valid.
    std::vector<I2cMsg*> list;
    for (const py::handle item : messages) {
        // Tested ahead of the cast so that a wrong object, None included, raises a TypeError
        // naming its type; a failed cast would surface as a RuntimeError.
        if (!py::isinstance<I2cMsg>(item)) {
            throw py::type_error("i2c_rdwr takes i2c_msg messages, not " +
                                 std::string(Py_TYPE(item.ptr())->tp_name));
        }
        I2cMsg& message = item.cast<I2cMsg&>();
        // Called for its check alone; the result is dropped. The limit follows the message's own
        // form: 0x150 fits a ten-bit message and is over the limit for a 7-bit one.
        IntArgument(py::int_(message.addr), "addr",
                    message.TenBit() ? kMaxAddress10 : kMaxAddress7);
        // A write message of no bytes gets through, as it amounts to the address alone. A read
        // needs at least one byte, since it ends on a last byte that is not acknowledged.
        if (message.IsRead() && message.data.empty()) {
            throw py::value_error("a read message needs a length of 1 at least");
        }
        list.push_back(&message);
    }
    // The bytes read go into the messages themselves: keep them alive while the GIL is off.
    bus.Rdwr(list);
}

// smbus2's I2cFunc, the I2C_FUNCS bits of linux/i2c.h by smbus2's names.
py::object MakeI2cFunc() {
    // The entries from SMBUS_BYTE on combine single bits listed above them: SMBUS_BYTE is 0x20000
    // | 0x40000 = 0x60000, its read and write flags together. An & with such a member is non-zero
    // as soon as one of its bits is set, so a test for all of them must compare the result with
    // the member.
    const std::vector<std::pair<const char*, unsigned long>> members{
        {"I2C", I2C_FUNC_I2C},
        {"ADDR_10BIT", I2C_FUNC_10BIT_ADDR},
        {"PROTOCOL_MANGLING", I2C_FUNC_PROTOCOL_MANGLING},
        {"SMBUS_PEC", I2C_FUNC_SMBUS_PEC},
        {"NOSTART", I2C_FUNC_NOSTART},
        {"SLAVE", I2C_FUNC_SLAVE},
        {"SMBUS_BLOCK_PROC_CALL", I2C_FUNC_SMBUS_BLOCK_PROC_CALL},
        {"SMBUS_QUICK", I2C_FUNC_SMBUS_QUICK},
        {"SMBUS_READ_BYTE", I2C_FUNC_SMBUS_READ_BYTE},
        {"SMBUS_WRITE_BYTE", I2C_FUNC_SMBUS_WRITE_BYTE},
        {"SMBUS_READ_BYTE_DATA", I2C_FUNC_SMBUS_READ_BYTE_DATA},
        {"SMBUS_WRITE_BYTE_DATA", I2C_FUNC_SMBUS_WRITE_BYTE_DATA},
        {"SMBUS_READ_WORD_DATA", I2C_FUNC_SMBUS_READ_WORD_DATA},
        {"SMBUS_WRITE_WORD_DATA", I2C_FUNC_SMBUS_WRITE_WORD_DATA},
        {"SMBUS_PROC_CALL", I2C_FUNC_SMBUS_PROC_CALL},
        {"SMBUS_READ_BLOCK_DATA", I2C_FUNC_SMBUS_READ_BLOCK_DATA},
        {"SMBUS_WRITE_BLOCK_DATA", I2C_FUNC_SMBUS_WRITE_BLOCK_DATA},
        {"SMBUS_READ_I2C_BLOCK", I2C_FUNC_SMBUS_READ_I2C_BLOCK},
        {"SMBUS_WRITE_I2C_BLOCK", I2C_FUNC_SMBUS_WRITE_I2C_BLOCK},
        {"SMBUS_HOST_NOTIFY", I2C_FUNC_SMBUS_HOST_NOTIFY},
        {"SMBUS_BYTE", I2C_FUNC_SMBUS_BYTE},
        {"SMBUS_BYTE_DATA", I2C_FUNC_SMBUS_BYTE_DATA},
        {"SMBUS_WORD_DATA", I2C_FUNC_SMBUS_WORD_DATA},
        {"SMBUS_BLOCK_DATA", I2C_FUNC_SMBUS_BLOCK_DATA},
        {"SMBUS_I2C_BLOCK", I2C_FUNC_SMBUS_I2C_BLOCK},
        {"SMBUS_EMUL", I2C_FUNC_SMBUS_EMUL},
    };
    py::list pairs;
    for (const auto& [name, value] : members) {
        pairs.append(py::make_tuple(name, value));
    }
    // A real Python IntFlag, so members combine with | and & and are still ints. Without module,
    // enum would have to guess the defining module from the calling frame, and pickling needs the
    // right name.
    py::object flags =
        py::module_::import("enum").attr("IntFlag")("I2cFunc", pairs, py::arg("module") = "vorn");
    flags.attr("__doc__") = R"(What the bus can do, as I2C_FUNCS reports it: smbus2's I2cFunc.

Test these flags on SMBus.funcs, e.g. bus.funcs & I2cFunc.SMBUS_PEC.)";
    return flags;
}

constexpr const char* kForceDoc =
    ":param force: accepted for smbus2's sake; no kernel driver binds here\n:type force: Boolean\n";
constexpr const char* kAddress = ":param i2c_addr: i2c address\n:type i2c_addr: int\n";

// The parameter parts are joined with nothing between them, so params must end in a newline or be
// empty. The text is a temporary: the callers' c_str() pointers last until the end of the full
// expression, which is the whole .def chain, and pybind11 makes its own copy as it registers each
// function.
std::string Doc(const char* signature, const char* summary, const std::string& params,
                const char* result = "") {
    return std::string(signature) + "\n\n" + summary + "\n\n" + kAddress + params + kForceDoc +
           result;
}

}  // namespace

// The transfer calls from write_quick to write_i2c_block_data take py::handle, which accepts any
// Python object, so that checks and error texts come from the argument helpers and Smbus, not from
// pybind11's signature mismatch. Their unnamed last handle is force, accepted and ignored.
// Registers and data are converted before Smbus::Call is entered, so their errors come ahead of
// any it raises for the address.
void BindSmbus(py::module_& module) {
    py::class_<SearchPorts>(module, "_SearchPorts",
                            "The type of vorn.SEARCH: SMBus(vorn.SEARCH) searches COM1 to COM4.")
        .def("__repr__", [](const SearchPorts&) { return "vorn.SEARCH"; });
    // Has to follow the class above: converting a SearchPorts that is not yet registered would
    // throw, and the import would fail.
    module.attr("SEARCH") = SearchPorts{};
    // Held in a local for two users: the module attribute and the funcs property, whose lambda
    // keeps its own reference. funcs goes on returning this class even if a script rebinds
    // vorn.I2cFunc.
    const py::object i2cFunc = MakeI2cFunc();
    module.attr("I2cFunc") = i2cFunc;

    py::class_<Smbus>(module, "SMBus", R"(smbus2's SMBus on the VORN board.

SMBus(bus) opens the board on that port: "COM1" to "COM4", a number 1 to 4
(as smbus2 takes /dev/i2c-N's number), a device path, or vorn.SEARCH for
the first of COM1 to COM4 on which the board answers. SMBus() opens
nothing until open(bus). Every SMBus of the process shares the one board,
and their calls run one at a time; the last one closed gives the board back.
The calls are the Linux kernel's SMBus and I2C transfers, with its errors:
OSError(ENXIO) when the device does not acknowledge its address,
OSError(EREMOTEIO) a data byte, OSError(ETIMEDOUT) when the board does not
reply, OSError(EPROTO) for a block count out of 1..32, OSError(EBADMSG) for a
PEC that does not match, OSError(EBUSY) for a bus a device holds even after
the bus reset that a start finding it held makes, OSError(EIO) for a wrong
reply or a board that is gone; ValueError or TypeError for a bad argument,
before anything is sent. A port that does not open raises its own error
(FileNotFoundError, PermissionError, OSError(EBUSY); with wait=SECONDS a
board another process holds is waited for). Ctrl-C ends a call at the next
exchange with KeyboardInterrupt, the bus released; a write message under way
is finished and stopped first, unless Ctrl-C comes twice. close() from another
thread ends every call with ValueError.)")
        .def(py::init([](py::handle bus, bool force, py::handle port, py::handle wait,
                         py::handle window) {
                 // port is the name this module gave the first argument before.
                 if (!bus.is_none() && !port.is_none()) {
                     // Only two given values clash. None counts as not given on either side, so
                     // bus=None with port="COM2" goes through.
                     throw py::type_error("give bus or port, not both");
                 }
                 // With neither given, port is None and passes on as the bus, the case that opens
                 // nothing. wait and window are converted before the constructor runs, so a bad
                 // value there raises with no port touched.
                 return std::make_unique<Smbus>(bus.is_none() ? port : bus, force,
                                                WaitArgument(wait), WindowArgument(window));
             }),
             py::arg("bus") = py::none(), py::arg("force") = false, py::kw_only(),
             py::arg("port") = py::none(), py::arg("wait") = py::none(),
             py::arg("window") = py::none(),
             "__init__(bus=None, force=False, *, port=None, wait=None, window=None)\n\nOpens "
             "the board on "
             "bus (see open); without one, nothing is opened until open(bus). port= is taken as "
             "well. wait: seconds (0 to 86400) that an open waits for a board another process "
             "holds, in line with the others waiting for it; None or 0 raises EBUSY at once. "
             "window: 1 to 64 commands on the line ahead of their replies (scans, sequential "
             "reads); None takes VORN_WINDOW's, else 1, each command waiting for its reply.")
        .def("open", &Smbus::Open, py::arg("bus"),
             "open(bus)\n\nOpens the board on a given port (closing the one held).\n\n:param "
             "bus: COM1..COM4, a number 1 to 4, a device path, or vorn.SEARCH for the search\n"
             ":type bus: int, str or os.PathLike")
        .def("close", &Smbus::Close,
             "close()\n\nGives the board back; the last SMBus of the process closes its port, "
             "and DTR drops.")
        .def(
            "__enter__", [](Smbus& bus) -> Smbus& { return bus; },
            py::return_value_policy::reference, "__enter__()\n\nThe bus itself, for a with block.")
        .def(
            "__exit__", [](Smbus& bus, const py::args&) { bus.Close(); },
            "__exit__(*exc_info)\n\nCloses the bus at the end of the with block.")
        .def_property("force", &Smbus::Force, &Smbus::SetForce,
                      "Accepted for smbus2's sake; changes nothing here.")
        .def_property_readonly("address", &Smbus::Address,
                               "The address of the last call, None before the first.")
        .def_property_readonly("port", &Smbus::PortName,
                               "The port the board answered on; None while closed.")
        .def_property_readonly("ident", &Smbus::Ident,
                               "The board's identification; None while closed.")
        .def_property_readonly("fd", &Smbus::Fd,
                               "None while closed, else a descriptor of this bus's own, on which "
                               "read, write and ioctl fail: the board's calls are this object's "
                               "methods.")
        .def_property_readonly(
            "funcs", [i2cFunc](const Smbus& bus) { return i2cFunc(bus.Funcs()); },
            "What the bus can do, as I2cFunc flags; I2cFunc(0) while closed.")
        .def("enable_pec", &Smbus::EnablePec, py::arg("enable") = true,
             "enable_pec(enable=True)\n\nEnable/Disable PEC (Packet Error Checking) - SMBus 1.1 "
             "and later\n\n:param enable:\n:type enable: Boolean")
        .def_property(
            "pec", [](const Smbus& bus) { return bus.Pec() ? 1 : 0; }, &Smbus::EnablePec,
            "Get and set SMBus PEC. 0 = disabled (default), 1 = enabled.")
        .def(
            "write_quick",
            [](Smbus& bus, py::handle address, py::handle) {
                // The transfer is the address with its direction bit and nothing more, so command
                // is a filler 0 and the data pointer null. The device's acknowledge is the whole
                // result.
                bus.Call(address, I2C_SMBUS_WRITE, 0, I2C_SMBUS_QUICK, nullptr);
            },
            py::arg("i2c_addr"), py::arg("force") = py::none(),
            Doc("write_quick(i2c_addr, force=None)",
                "Perform quick transaction. Throws IOError if unsuccessful.", "")
                .c_str())
        .def(
            "read_byte",
            [](Smbus& bus, py::handle address, py::handle) {
                // The 0 is not a register: this read sends none and takes the byte from wherever
                // the device's own pointer stands.
                return SmbusCall(bus, address, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE).byte;
            },
            py::arg("i2c_addr"), py::arg("force") = py::none(),
            Doc("read_byte(i2c_addr, force=None)", "Read a single byte from a device.", "",
                ":return: Read byte value\n:rtype: int")
                .c_str())
        .def(
            "write_byte",
            [](Smbus& bus, py::handle address, py::handle value, py::handle) {
                // The value travels in the command slot, as the kernel's interface has it for a
                // write of size I2C_SMBUS_BYTE, so there is no data to point at.
                bus.Call(address, I2C_SMBUS_WRITE, Byte(value, "value"), I2C_SMBUS_BYTE, nullptr);
            },
            py::arg("i2c_addr"), py::arg("value"), py::arg("force") = py::none(),
            Doc("write_byte(i2c_addr, value, force=None)", "Write a single byte to a device.",
                ":param value: value to write\n:type value: int\n")
                .c_str())
        .def(
            "read_byte_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle) {
                return SmbusCall(bus, address, I2C_SMBUS_READ, Byte(reg, "register"),
                                 I2C_SMBUS_BYTE_DATA)
                    .byte;
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            Doc("read_byte_data(i2c_addr, register, force=None)",
                "Read a single byte from a designated register.",
                ":param register: Register to read\n:type register: int\n",
                ":return: Read byte value\n:rtype: int")
                .c_str())
        .def(
            "write_byte_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle value, py::handle) {
                // Register first, value second, each in its own statement: with both wrong, the
                // error is the register's.
                const std::uint8_t command = Byte(reg, "register");
                i2c_smbus_data data{};
                data.byte = Byte(value, "value");
                SmbusCall(bus, address, I2C_SMBUS_WRITE, command, I2C_SMBUS_BYTE_DATA, data);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"),
            py::arg("force") = py::none(),
            Doc("write_byte_data(i2c_addr, register, value, force=None)",
                "Write a byte to a given register.",
                ":param register: Register to write to\n:type register: int\n:param value: Byte "
                "value to transmit\n:type value: int\n")
                .c_str())
        .def(
            "read_word_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle) {
                // Bytes 0x34, then 0x12 from the device come back as 0x1234. For a device that
                // sends its high byte first, the Python caller has to swap the two.
                return SmbusCall(bus, address, I2C_SMBUS_READ, Byte(reg, "register"),
                                 I2C_SMBUS_WORD_DATA)
                    .word;
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            Doc("read_word_data(i2c_addr, register, force=None)",
                "Read a single word (2 bytes) from a given register.",
                ":param register: Register to read\n:type register: int\n",
                ":return: 2-byte word, the first byte read the low one\n:rtype: int")
                .c_str())
        .def(
            "write_word_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle value, py::handle) {
                // Must stay out of the call below: C++ leaves open the order in which arguments
                // are evaluated, so with Byte and WordData side by side a call with two bad values
                // could raise either error. The block writes further down keep the same order.
                const std::uint8_t command = Byte(reg, "register");
                SmbusCall(bus, address, I2C_SMBUS_WRITE, command, I2C_SMBUS_WORD_DATA,
                          WordData(value));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"),
            py::arg("force") = py::none(),
            Doc("write_word_data(i2c_addr, register, value, force=None)",
                "Write a single word (2 bytes) to a given register, low byte first.",
                ":param register: Register to write to\n:type register: int\n:param value: Word "
                "value to transmit\n:type value: int\n")
                .c_str())
        .def(
            "process_call",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle value, py::handle) {
                const std::uint8_t command = Byte(reg, "register");
                // A write by its flag, although a reply follows, since the transfer opens by
                // sending. The reply overwrites the request in SmbusCall's copy, and .word reads
                // it from there.
                return SmbusCall(bus, address, I2C_SMBUS_WRITE, command, I2C_SMBUS_PROC_CALL,
                                 WordData(value))
                    .word;
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"),
            py::arg("force") = py::none(),
            Doc("process_call(i2c_addr, register, value, force=None)",
                "Executes a SMBus Process Call, sending a 16-bit value and receiving a 16-bit "
                "response",
                ":param register: Register to read/write to\n:type register: int\n:param value: "
                "Word value to transmit\n:type value: int\n",
                ":rtype: int")
                .c_str())
        .def(
            "read_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle) {
                // The device decides the length: it sends a count ahead of its data, and BlockOf
                // finds that count in block[0]. For a length the caller sets, there is
                // read_i2c_block_data.
                return BlockOf(SmbusCall(bus, address, I2C_SMBUS_READ, Byte(reg, "register"),
                                         I2C_SMBUS_BLOCK_DATA));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            Doc("read_block_data(i2c_addr, register, force=None)",
                "Read a block of up to 32-bytes from a given register.",
                ":param register: Start register\n:type register: int\n",
                ":return: List of bytes\n:rtype: list")
                .c_str())
        .def(
            "write_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle data, py::handle) {
                const std::uint8_t command = Byte(reg, "register");
                // With this size the count goes out ahead of the data: [0xAA, 0xBB] to register
                // 0x10 sends 0x10, 0x02, 0xAA, 0xBB.
                SmbusCall(bus, address, I2C_SMBUS_WRITE, command, I2C_SMBUS_BLOCK_DATA,
                          BlockData(data));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"),
            py::arg("force") = py::none(),
            Doc("write_block_data(i2c_addr, register, data, force=None)",
                "Write a block of byte data to a given register.",
                ":param register: Start register\n:type register: int\n:param data: List of "
                "bytes, at most 32\n:type data: list\n")
                .c_str())
        .def(
            "block_process_call",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle data, py::handle) {
                const std::uint8_t command = Byte(reg, "register");
                // One union carries both blocks in turn. The reply's count replaces the one sent,
                // so the lengths may differ: three bytes out can bring five back.
                return BlockOf(SmbusCall(bus, address, I2C_SMBUS_WRITE, command,
                                         I2C_SMBUS_BLOCK_PROC_CALL, BlockData(data)));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"),
            py::arg("force") = py::none(),
            Doc("block_process_call(i2c_addr, register, data, force=None)",
                "Executes a SMBus Block Process Call, sending a variable-size data\nblock and "
                "receiving another variable-size response",
                ":param register: Register to read/write to\n:type register: int\n:param data: "
                "List of bytes, at most 32\n:type data: list\n",
                ":return: List of bytes\n:rtype: list")
                .c_str())
        .def(
            "read_i2c_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle length, py::handle) {
                const std::uint8_t command = Byte(reg, "register");
                const unsigned count = IntArgument(length, "length", kBlockMax);
                // IntArgument is given only an upper limit, so a length of 0 has to be turned away
                // here.
                if (count == 0) {
                    throw py::value_error("length must be 1 to 32");
                }
                i2c_smbus_data data{};
                // For this read block[0] is an input: the device sends no count, so the number of
                // bytes must be named beforehand. A length of 4 sets block[0] to 4, and BlockOf
                // sizes the list from the same slot after the call.
                data.block[0] = static_cast<__u8>(count);
                return BlockOf(SmbusCall(bus, address, I2C_SMBUS_READ, command,
                                         I2C_SMBUS_I2C_BLOCK_DATA, data));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("length"),
            py::arg("force") = py::none(),
            Doc("read_i2c_block_data(i2c_addr, register, length, force=None)",
                "Read a block of byte data from a given register.",
                ":param register: Start register\n:type register: int\n:param length: Desired "
                "block length, 1 to 32\n:type length: int\n",
                ":return: List of bytes\n:rtype: list")
                .c_str())
        .def(
            "write_i2c_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle data, py::handle) {
                const std::uint8_t command = Byte(reg, "register");
                // Here the count in block[0] only says how many bytes to send and stays off the
                // wire: [0xAA, 0xBB] to register 0x10 sends 0x10, 0xAA, 0xBB. A device that
                // expects a count needs write_block_data.
                SmbusCall(bus, address, I2C_SMBUS_WRITE, command, I2C_SMBUS_I2C_BLOCK_DATA,
                          BlockData(data));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"),
            py::arg("force") = py::none(),
            Doc("write_i2c_block_data(i2c_addr, register, data, force=None)",
                "Write a block of byte data to a given register.",
                ":param register: Start register\n:type register: int\n:param data: List of "
                "bytes, at most 32\n:type data: list\n")
                .c_str())
        .def("i2c_rdwr", &RdWr,
             R"(i2c_rdwr(*i2c_msgs)

Combine a series of i2c read and write operations in a single
transaction (with repeated start bits but no stop bits in between).

This method takes i2c_msg instances as input, which must be created
first with i2c_msg.read() or i2c_msg.write(). The bytes read reach the
messages only when the whole transfer went through.

:param i2c_msgs: One or more i2c_msg class instances.
:type i2c_msgs: i2c_msg
:rtype: None)");
}

}  // namespace vorn::python
