// errno for each way an exchange fails, and the OSError that carries it, in the words vorn-cli
// uses.
#include "python/BusErrors.h"

#include <cerrno>
#include <cstring>

#include <pybind11/pybind11.h>

#include "adapter/SearchReport.h"
#include "base/HexText.h"
#include "transaction/StepWords.h"

namespace vorn::python {
namespace {

int ErrnoOf(const ExchangeRecord& exchange, bool refused) {
    if (exchange.sysError != 0) {
        return EIO;  // the serial device itself failed: unplugged, gone
    }
    if (refused) {
        return EREMOTEIO;  // the device did not acknowledge
    }
    if (exchange.received <= 0) {
        return ETIMEDOUT;  // the board did not answer
    }
    return EIO;  // a short reply or a wrong status: the exchange itself went wrong
}

}  // namespace

BusFailure FailureOf(const ExchangeRecord& exchange, bool wasWrite) {
    const bool refused = wasWrite && transaction::GotCompleteReply(exchange);
    std::string what = DeviceGoneText(exchange);
    if (what.empty()) {
        what = refused ? "not acknowledged (status 0x" +
                             base::HexDigits(transaction::ReplyStatus(exchange), 2) + ")"
                       : transaction::DescribeFailure(exchange);
    }
    return {ErrnoOf(exchange, refused), what};
}

void ThrowOsError(int errnum, const std::string& detail) {
    const std::string message = std::string(std::strerror(errnum)) + ": " + detail;
    // OSError(errno, text) makes the subclass that errno stands for, as the os module's calls do.
    const pybind11::object error = pybind11::reinterpret_steal<pybind11::object>(
        PyObject_CallFunction(PyExc_OSError, "is", errnum, message.c_str()));
    if (!error) {
        throw pybind11::error_already_set();
    }
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw pybind11::error_already_set();
}

}  // namespace vorn::python
