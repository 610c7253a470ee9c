// vorn.Adapter: the board's five operations one by one, as the operator dialog presses them.
#include "python/AdapterBinding.h"

#include <cstdint>
#include <optional>

#include "adapter/AdapterProtocol.h"
#include "python/Arguments.h"
#include "python/BoardSession.h"
#include "python/BusErrors.h"

namespace vorn::python {
namespace {

namespace py = pybind11;

// Exposes BoardSession to Python as a class whose bus methods each pass a small function to
// board.Run, which calls it with the CBusAdapter and hands its result back. Arguments are
// converted before Run, so a bad one never reaches the bus. Start, stop and reset report a refusal
// as False, while write and read carry a failure out of Run as a value and raise it afterwards.
// Opening and closing go straight to BoardSession, which keeps the claim on the board.
constexpr unsigned kByteMax = 0xFF;

// A read or write: the byte, or the failure to raise once the GIL is back.
struct ByteResult {
    std::uint8_t byte = 0;
    // Empty on success; byte has a meaning only then.
    std::optional<BusFailure> failure;
};

// The operation is a template argument, so each instance is an ordinary function that can be bound
// as a method, with the session as self.
template <bool (CBusAdapter::*Operation)()>
bool Simple(BoardSession& board) {
    return board.Run([](CBusAdapter& adapter) { return (adapter.*Operation)(); });
}

}  // namespace

// The closed property is also True in a forked child, since IsOpen compares the process as well as
// the closing flag. The with-block exit returns nothing, so an exception raised inside the block
// goes on to the caller after the port is closed.
void BindAdapter(py::module_& module) {
    py::class_<BoardSession>(module, "Adapter",
                             R"(The VORN board on a serial port, operation by operation.

Adapter() searches COM1 to COM4 in this order, as the programs do, and
keeps the first port on which the board answers the DTR pulse. Adapter(port)
tries that port alone: "COM1" to "COM4", a number 1 to 4, or a device path
such as "/dev/ttyUSB0". COMn is the device $VORN_COMn names when that is set
and not empty. OSError(ENODEV) when no board answered; a port that does not
open raises its own error (FileNotFoundError, also when none of COM1 to COM4
exists; PermissionError; OSError(EBUSY) naming the process that holds it);
OSError(EBUSY) while another Adapter or an SMBus of this process holds the
board. Ctrl-C stops the search before the next port with KeyboardInterrupt.

Each operation is one exchange with the board. close(), or leaving a with
block, closes the port, which drops DTR.)")
        .def(py::init([](py::handle port) {
                 // PortArgument runs first, so a wrong argument raises before the board is
                 // claimed. None becomes an empty optional, which means the search.
                 // Holder::Adapter makes the claim exclusive: it fails with EBUSY while another
                 // Adapter or any SMBus of this process is open.
                 return std::make_unique<BoardSession>(PortArgument(port), Holder::Adapter);
             }),
             py::arg("port") = py::none(),
             "__init__(port=None)\n\nOpens the board: the search without port, else that port.")
        .def_property_readonly("port", &BoardSession::PortName,
                               "The port the board answered on: COMn or the name given.")
        .def_property_readonly("ident", &BoardSession::Ident,
                               "The board's identification, the bytes it sent after the DTR pulse.")
        .def_property_readonly(
            "closed", [](const BoardSession& board) { return !board.IsOpen(); },
            "True once the port is closed.")
        .def("start", &Simple<&CBusAdapter::SendStart>,
             "start()\n\nPuts a start (or repeated start) on the bus. True when the board "
             "confirmed it.")
        .def("stop", &Simple<&CBusAdapter::SendStop>,
             "stop()\n\nPuts a stop on the bus. True when the board confirmed it.")
        .def("reset", &Simple<&CBusAdapter::ResetBus>,
             "reset()\n\nSends the board's bus reset, that one command alone (no stop follows). "
             "True when the board confirmed it.")
        .def(
            "write",
            [](BoardSession& board, py::handle value) {
                // The range check makes the narrowing lossless: 0xff passes, 0x100 raises
                // ValueError with nothing sent.
                const auto byte = static_cast<std::uint8_t>(IntArgument(value, "byte", kByteMax));
                const auto failure = board.Run([byte](CBusAdapter& adapter) {
                    // LastExchange is read in the same function as the failed write, so it
                    // describes this byte and not a later exchange.
                    return adapter.WriteByte(byte) ? std::optional<BusFailure>()
                                                   : FailureOf(adapter.LastExchange(), true);
                });
                // Raised only here, after Run has returned, because creating a Python exception
                // needs the GIL.
                if (failure) {
                    Throw(*failure);
                }
            },
            py::arg("byte"), R"(write(byte)

Writes one byte (an address byte or data) to the bus.

:param byte: 0 to 0xff
:raises OSError: EREMOTEIO when the byte was not acknowledged, ETIMEDOUT
    when the board did not reply, EIO for a wrong reply or a board that is gone)")
        .def(
            "read",
            [](BoardSession& board, bool ack) {
                const ByteResult result = board.Run([ack](CBusAdapter& adapter) {
                    ByteResult read;
                    // True maps to kAck, so the device goes on sending; False maps to kNack, which
                    // ends the read. The choice is made before the exchange because the answer
                    // follows the byte on the bus at once.
                    if (!adapter.ReadByte(read.byte, ack ? protocol::kAck : protocol::kNack)) {
                        read.failure = FailureOf(adapter.LastExchange(), false);
                    }
                    return read;
                });
                // Tested before the byte is used: after a failed read it must not pass for data,
                // as its initial 0 is also a valid byte.
                if (result.failure) {
                    Throw(*result.failure);
                }
                return result.byte;
            },
            py::arg("ack"), R"(read(ack)

Reads one byte from the bus.

:param ack: True to acknowledge the byte (the device goes on sending),
    False for the last byte of a read
:return: the byte read
:rtype: int
:raises OSError: ETIMEDOUT when the board did not reply, EIO for a wrong
    reply or a board that is gone)")
        .def("close", &BoardSession::Close,
             "close()\n\nCloses the port; DTR drops. Closing again does nothing.")
        .def(
            "__enter__", [](BoardSession& board) -> BoardSession& { return board; },
            py::return_value_policy::reference,
            "__enter__()\n\nThe adapter itself, for a with block.")
        .def(
            "__exit__", [](BoardSession& board, const py::args&) { board.Close(); },
            "__exit__(*exc_info)\n\nCloses the port at the end of the with block.");
}

}  // namespace vorn::python
