// vorn.SMBus: the smbus2 calls with their names, arguments, results and errors.
#include "python/SmbusBinding.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "python/Arguments.h"
#include "python/BoardSession.h"
#include "python/SmbusTransactions.h"
#include "transaction/RegisterOps.h"

namespace vorn::python {
namespace {

namespace py = pybind11;

constexpr unsigned kMaxAddress7 = 0x7F;
constexpr unsigned kMaxAddress10 = 0x3FF;
constexpr unsigned kByteMax = 0xFF;
constexpr unsigned kWordMax = 0xFFFF;
// I2C_SMBUS_BLOCK_MAX: the most an SMBus block call moves.
constexpr std::size_t kBlockMax = 32;
// I2C_RDWR_IOCTL_MAX_MSGS: the most messages i2c-dev takes in one transfer.
constexpr std::size_t kMaxMessages = 42;

// vorn.SEARCH: the bus that is the board on whichever of COM1..COM4 it answers.
struct SearchPorts {};

// The SMBus object: a board session, opened by the constructor or open(), or none.
class Smbus {
  public:
    explicit Smbus(py::handle bus, bool force) : m_force(force) {
        if (!bus.is_none()) {
            Open(bus);
        }
    }

    void Open(py::handle bus) {
        const std::optional<std::string> port =
            py::isinstance<SearchPorts>(bus) ? std::nullopt : PortArgument(bus);
        Close();
        m_board = std::make_shared<BoardSession>(port);
    }
    void Close() {
        // The calls of other threads hold the session until they have ended with ValueError.
        if (const std::shared_ptr<BoardSession> board = std::move(m_board)) {
            board->Close();
        }
    }

    // The session, held for the length of one call.
    std::shared_ptr<BoardSession> Board() const {
        if (!m_board) {
            throw py::value_error("I/O operation on a closed SMBus");
        }
        return m_board;
    }
    const BoardSession* Session() const { return m_board.get(); }

    // Checks the address (and remembers it, as smbus2 does) before anything is sent.
    std::uint8_t Address(py::handle address) {
        const auto value =
            static_cast<std::uint8_t>(IntArgument(address, "i2c_addr", kMaxAddress7));
        Board();
        m_address = value;
        return value;
    }

    template <typename Work>
    void Transact(Work&& work) {
        const Outcome failure = Board()->Run(std::forward<Work>(work));
        if (failure) {
            Throw(*failure);
        }
    }

    std::vector<std::uint8_t> Read(py::handle address, std::optional<std::uint8_t> reg,
                                   std::size_t count) {
        const std::uint8_t device = Address(address);
        std::vector<std::uint8_t> bytes;
        Transact([&](CBusAdapter& adapter, const Interrupted& interrupted) {
            return ReadData(adapter, interrupted, device, reg, count, bytes);
        });
        return bytes;
    }

    void Write(py::handle address, std::uint8_t first, std::vector<std::uint8_t> rest) {
        const std::uint8_t device = Address(address);
        Transact([&](CBusAdapter& adapter, const Interrupted& interrupted) {
            return WriteData(adapter, interrupted, device, first, rest);
        });
    }

    bool m_force = false;
    std::optional<std::uint8_t> m_address;

  private:
    std::shared_ptr<BoardSession> m_board;
};

std::uint8_t Byte(py::handle value, const char* name) {
    return static_cast<std::uint8_t>(IntArgument(value, name, kByteMax));
}

std::vector<std::uint8_t> Word(py::handle value) {
    const auto bytes =
        transaction::WordToBytes(static_cast<std::uint16_t>(IntArgument(value, "value", kWordMax)));
    return {bytes.begin(), bytes.end()};
}

void RdWr(Smbus& bus, const py::args& messages) {
    if (messages.empty() || messages.size() > kMaxMessages) {
        throw py::value_error("i2c_rdwr takes 1 to " + std::to_string(kMaxMessages) + " messages");
    }
    std::vector<I2cMsg*> list;
    for (const py::handle item : messages) {
        if (!py::isinstance<I2cMsg>(item)) {
            throw py::type_error("i2c_rdwr takes i2c_msg messages, not " +
                                 std::string(Py_TYPE(item.ptr())->tp_name));
        }
        I2cMsg& message = item.cast<I2cMsg&>();
        const bool tenBit = (message.flags & kFlagTenBit) != 0;
        IntArgument(py::int_(message.addr), "addr", tenBit ? kMaxAddress10 : kMaxAddress7);
        if (message.IsRead() && message.data.empty()) {
            throw py::value_error("a read message needs a length of 1 at least");
        }
        list.push_back(&message);
    }
    // The bytes read go into the messages themselves: keep them alive while the GIL is off.
    bus.Transact([&](CBusAdapter& adapter, const Interrupted& interrupted) {
        return Transfer(adapter, interrupted, list);
    });
}

constexpr const char* kForceDoc =
    ":param force: accepted for smbus2's sake; no kernel driver binds here\n:type force: Boolean\n";

std::string Doc(const char* signature, const char* summary, const char* params,
                const char* result = "") {
    return std::string(signature) + "\n\n" + summary + "\n\n" + params + kForceDoc + result;
}

}  // namespace

void BindSmbus(py::module_& module) {
    py::class_<SearchPorts>(module, "_SearchPorts",
                            "The type of vorn.SEARCH: SMBus(vorn.SEARCH) searches COM1 to COM4.")
        .def("__repr__", [](const SearchPorts&) { return "vorn.SEARCH"; });
    module.attr("SEARCH") = SearchPorts{};

    py::class_<Smbus>(module, "SMBus", R"(smbus2's SMBus on the VORN board.

SMBus(bus) opens the board on that port: "COM1" to "COM4", a number 1 to 4
(as smbus2 takes /dev/i2c-N's number), a device path, or vorn.SEARCH for
the first of COM1 to COM4 on which the board answers. SMBus() opens
nothing until open(bus). Every call is one transfer that a stop ends,
with the last byte of every read not acknowledged. Errors are those of the
Linux I2C drivers: OSError(EREMOTEIO) when the device does not
acknowledge, OSError(ETIMEDOUT) when the board does not reply, OSError(EIO)
for a wrong reply or a board that is gone; ValueError or TypeError for a
bad argument, before anything is sent. A port that does not open raises
its own error (FileNotFoundError, PermissionError, OSError(EBUSY)).
Ctrl-C ends a call at the next exchange with KeyboardInterrupt, the bus
released; close() from another thread ends every call with ValueError.)")
        .def(py::init([](py::handle bus, bool force, py::handle port) {
                 // port is the name this module gave the first argument before.
                 if (!bus.is_none() && !port.is_none()) {
                     throw py::type_error("give bus or port, not both");
                 }
                 return std::make_unique<Smbus>(bus.is_none() ? port : bus, force);
             }),
             py::arg("bus") = py::none(), py::arg("force") = false, py::kw_only(),
             py::arg("port") = py::none(),
             "__init__(bus=None, force=False, *, port=None)\n\nOpens the board on bus (see "
             "open); without one, nothing is opened until open(bus). port= is taken as well.")
        .def("open", &Smbus::Open, py::arg("bus"),
             "open(bus)\n\nOpens the board on a given port (closing the one held).\n\n:param "
             "bus: COM1..COM4, a number 1 to 4, a device path, or vorn.SEARCH for the search\n"
             ":type bus: int, str or os.PathLike")
        .def("close", &Smbus::Close, "close()\n\nCloses the board's port; DTR drops.")
        .def(
            "__enter__", [](Smbus& bus) -> Smbus& { return bus; },
            py::return_value_policy::reference, "__enter__()\n\nThe bus itself, for a with block.")
        .def(
            "__exit__", [](Smbus& bus, const py::args&) { bus.Close(); },
            "__exit__(*exc_info)\n\nCloses the port at the end of the with block.")
        .def_readwrite("force", &Smbus::m_force,
                       "Accepted for smbus2's sake; changes nothing here.")
        .def_property_readonly(
            "address", [](const Smbus& bus) { return bus.m_address; },
            "The address of the last call, None before the first.")
        .def_property_readonly(
            "port",
            [](const Smbus& bus) {
                return bus.Session() ? py::cast(bus.Session()->PortName()) : py::none();
            },
            "The port the board answered on; None once closed.")
        .def_property_readonly(
            "ident",
            [](const Smbus& bus) {
                return bus.Session() ? py::object(bus.Session()->Ident()) : py::none();
            },
            "The board's identification; None once closed.")
        .def(
            "write_quick",
            [](Smbus& bus, py::handle address, py::handle) {
                const std::uint8_t device = bus.Address(address);
                bus.Transact([device](CBusAdapter& adapter, const Interrupted& interrupted) {
                    return Quick(adapter, interrupted, device);
                });
            },
            py::arg("i2c_addr"), py::arg("force") = py::none(),
            Doc("write_quick(i2c_addr, force=None)",
                "Perform quick transaction. Throws IOError if unsuccessful.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n")
                .c_str())
        .def(
            "read_byte",
            [](Smbus& bus, py::handle address, py::handle) {
                return bus.Read(address, std::nullopt, 1)[0];
            },
            py::arg("i2c_addr"), py::arg("force") = py::none(),
            Doc("read_byte(i2c_addr, force=None)", "Read a single byte from a device.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n",
                ":return: Read byte value\n:rtype: int")
                .c_str())
        .def(
            "write_byte",
            [](Smbus& bus, py::handle address, py::handle value, py::handle) {
                bus.Write(address, Byte(value, "value"), {});
            },
            py::arg("i2c_addr"), py::arg("value"), py::arg("force") = py::none(),
            Doc("write_byte(i2c_addr, value, force=None)", "Write a single byte to a device.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param value: value to write\n"
                ":type value: int\n")
                .c_str())
        .def(
            "read_byte_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle) {
                return bus.Read(address, Byte(reg, "register"), 1)[0];
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            Doc("read_byte_data(i2c_addr, register, force=None)",
                "Read a single byte from a designated register.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Register to "
                "read\n"
                ":type register: int\n",
                ":return: Read byte value\n:rtype: int")
                .c_str())
        .def(
            "write_byte_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle value, py::handle) {
                const std::uint8_t regByte = Byte(reg, "register");
                bus.Write(address, regByte, {Byte(value, "value")});
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"),
            py::arg("force") = py::none(),
            Doc("write_byte_data(i2c_addr, register, value, force=None)",
                "Write a byte to a given register.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Register to "
                "write to\n"
                ":type register: int\n:param value: Byte value to transmit\n:type value: int\n")
                .c_str())
        .def(
            "read_word_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle) {
                const std::vector<std::uint8_t> bytes =
                    bus.Read(address, Byte(reg, "register"), transaction::kWordBytes);
                return transaction::WordFromBytes(bytes[0], bytes[1]);
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("force") = py::none(),
            Doc("read_word_data(i2c_addr, register, force=None)",
                "Read a single word (2 bytes) from a given register.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Register to "
                "read\n"
                ":type register: int\n",
                ":return: 2-byte word, the first byte read the low one\n:rtype: int")
                .c_str())
        .def(
            "write_word_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle value, py::handle) {
                const std::uint8_t regByte = Byte(reg, "register");
                bus.Write(address, regByte, Word(value));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("value"),
            py::arg("force") = py::none(),
            Doc("write_word_data(i2c_addr, register, value, force=None)",
                "Write a single word (2 bytes) to a given register, low byte first.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Register to "
                "write to\n"
                ":type register: int\n:param value: Word value to transmit\n:type value: int\n")
                .c_str())
        .def(
            "read_i2c_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle length, py::handle) {
                const std::uint8_t regByte = Byte(reg, "register");
                const unsigned count = IntArgument(length, "length", kBlockMax);
                if (count == 0) {
                    throw py::value_error("length must be 1 to 32");
                }
                const std::vector<std::uint8_t> bytes = bus.Read(address, regByte, count);
                return std::vector<int>(bytes.begin(), bytes.end());
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("length"),
            py::arg("force") = py::none(),
            Doc("read_i2c_block_data(i2c_addr, register, length, force=None)",
                "Read a block of byte data from a given register.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Start "
                "register\n"
                ":type register: int\n:param length: Desired block length, 1 to 32\n:type length: "
                "int\n",
                ":return: List of bytes\n:rtype: list")
                .c_str())
        .def(
            "write_i2c_block_data",
            [](Smbus& bus, py::handle address, py::handle reg, py::handle data, py::handle) {
                const std::uint8_t regByte = Byte(reg, "register");
                bus.Write(address, regByte,
                          BytesArgument(data, "data", kBlockMax, BytesForm::Sequence));
            },
            py::arg("i2c_addr"), py::arg("register"), py::arg("data"),
            py::arg("force") = py::none(),
            Doc("write_i2c_block_data(i2c_addr, register, data, force=None)",
                "Write a block of byte data to a given register.",
                ":param i2c_addr: i2c address\n:type i2c_addr: int\n:param register: Start "
                "register\n"
                ":type register: int\n:param data: List of bytes, at most 32\n:type data: list\n")
                .c_str())
        .def("i2c_rdwr", &RdWr,
             R"(i2c_rdwr(*i2c_msgs)

Combine a series of i2c read and write operations in a single
transaction (with repeated start bits but no stop bits in between).

This method takes i2c_msg instances as input, which must be created
first with i2c_msg.read() or i2c_msg.write().

:param i2c_msgs: One or more i2c_msg class instances.
:type i2c_msgs: i2c_msg
:rtype: None)");
}

}  // namespace vorn::python
