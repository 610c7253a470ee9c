// errno for each way an exchange fails, and the OSError that carries it.
#include "python/BusErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <pybind11/pybind11.h>

namespace vorn::python {
namespace {

std::string HexByte(std::uint8_t byte) {
    char text[sizeof "0xff"];
    std::snprintf(text, sizeof text, "0x%02x", byte);
    return text;
}

}  // namespace

BusFailure FailureOf(const ExchangeRecord& exchange, bool wasWrite, const std::string& step) {
    const std::string where = step.empty() ? "" : step + ": ";
    if (exchange.received <= 0) {
        return {ETIMEDOUT, where + "no reply from the board"};
    }
    if (exchange.received < exchange.replyLength) {
        return {EIO, where + "incomplete reply from the board (" +
                         std::to_string(exchange.received) + " of " +
                         std::to_string(exchange.replyLength) + " bytes)"};
    }
    const std::string status = HexByte(exchange.reply[exchange.replyLength - 1]);
    if (wasWrite) {
        return {EREMOTEIO, where + "not acknowledged (status " + status + ")"};
    }
    return {EIO, where + "wrong status " + status};
}

void ThrowOsError(int errnum, const std::string& detail) {
    const std::string message = std::string(std::strerror(errnum)) + ": " + detail;
    pybind11::object error = pybind11::reinterpret_steal<pybind11::object>(
        PyObject_CallFunction(PyExc_OSError, "is", errnum, message.c_str()));
    if (!error) {
        throw pybind11::error_already_set();
    }
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw pybind11::error_already_set();
}

}  // namespace vorn::python
