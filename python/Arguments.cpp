// Argument checks with the errors Python code expects: TypeError for a kind, ValueError for a
// value.
#include "python/Arguments.h"

#include <cstdio>
#include <string>

#include "adapter/CommandWindow.h"

namespace vorn::python {
namespace {

// Converts Python objects to plain C++ values, looking at the kind first and at the range after
// it. Errors that the Python C API leaves set on a failed conversion are cleared before a pybind11
// exception takes their place. Python's bool is a kind of int, so the wait, window and port checks
// turn it away before they test for an int, while IntArgument, and through it the items of
// BytesArgument, take True as 1. All of this works on live Python objects, so the caller must hold
// the GIL.
constexpr unsigned kPortCount = 4;  // COM1..COM4
constexpr unsigned kByteMax = 0xFF;

}  // namespace

std::chrono::milliseconds WaitArgument(const pybind11::handle& wait) {
    constexpr double kWaitMaxSeconds = 86400;  // as vorn-cli --wait
    if (wait.is_none()) {
        return std::chrono::milliseconds(0);
    }
    if (PyBool_Check(wait.ptr()) || !(PyLong_Check(wait.ptr()) || PyFloat_Check(wait.ptr()))) {
        throw pybind11::type_error("wait must be None or a number of seconds");
    }
    const double seconds = PyFloat_AsDouble(wait.ptr());  // an int beyond a double is inf
    // A number that cannot be converted leaves a Python error set; once cleared, it falls through
    // to the same ValueError as a number out of range.
    if (PyErr_Occurred() != nullptr) {
        // NaN fails both comparisons and is refused too.
        PyErr_Clear();
    } else if (seconds >= 0 && seconds <= kWaitMaxSeconds) {
        // Rounds to the nearest millisecond: 0.25 gives 250, while 0.0004 gives 0, the same as no
        // wait.
        return std::chrono::round<std::chrono::milliseconds>(
            std::chrono::duration<double>(seconds));
    }
    throw pybind11::value_error("wait " + pybind11::repr(wait).cast<std::string>() +
                                " is not 0 to 86400 seconds");
}

int WindowArgument(const pybind11::handle& window) {
    if (window.is_none()) {
        // None leaves the choice to the environment, so a bad value there is reported here. The 0
        // returned otherwise is what BoardRequest::window takes as leaving the window as it is.
        if (const WindowSetting& setting = WindowFromEnvironment(); setting.badValue) {
            throw pybind11::value_error(BadWindowMessage(kWindowVariable, *setting.badValue));
        }
        return 0;
    }
    if (PyBool_Check(window.ptr()) || !PyLong_Check(window.ptr())) {
        throw pybind11::type_error("window must be None or a number of commands");
    }
    const long long value = PyLong_AsLongLong(window.ptr());
    // An int too big for long long sets OverflowError; it is cleared so that the ValueError below
    // names the range instead.
    if (PyErr_Occurred() != nullptr) {
        PyErr_Clear();
    } else if (value >= kLockstepWindow && value <= kMaxWindow) {
        return static_cast<int>(value);
    }
    throw pybind11::value_error("window " + pybind11::repr(window).cast<std::string>() +
                                " is not 1 to " + std::to_string(kMaxWindow) + " commands");
}

std::optional<std::string> PortArgument(const pybind11::handle& port) {
    if (port.is_none()) {
        return std::nullopt;
    }
    // Has to come before the int check, or True would pass as port number 1.
    if (PyBool_Check(port.ptr())) {
        throw pybind11::type_error("port must be None, a port name, a path or a number 1 to 4");
    }
    if (PyLong_Check(port.ptr())) {
        // Any size of int: one beyond long long is as out of range as 5.
        int overflow = 0;
        // Reports an int that does not fit through overflow, without setting a Python error, so
        // there is nothing to clear.
        const long long number = PyLong_AsLongLongAndOverflow(port.ptr(), &overflow);
        if (overflow != 0 || number < 1 || number > static_cast<long long>(kPortCount)) {
            const auto decimal =
                pybind11::str(pybind11::int_(pybind11::reinterpret_borrow<pybind11::object>(port)));
            throw pybind11::value_error("port number " + decimal.cast<std::string>() +
                                        " is not 1 to 4 (COM1 to COM4)");
        }
        return "COM" + std::to_string(number);
    }
    // Plain bytes have no __fspath__ and are refused, although os.fsdecode would take them.
    if (!PyUnicode_Check(port.ptr()) && !PyObject_HasAttrString(port.ptr(), "__fspath__")) {
        throw pybind11::type_error("port must be None, a port name, a path or a number 1 to 4");
    }
    // Gives a str for path objects as well, including those whose __fspath__ returns bytes.
    std::string name = pybind11::module_::import("os").attr("fsdecode")(port).cast<std::string>();
    // A NUL inside the name would cut it short wherever it is used as a C string.
    if (name.empty() || name.find('\0') != std::string::npos) {
        throw pybind11::value_error("port must name a port: COM1 to COM4 or a device path");
    }
    return name;
}

unsigned IntArgument(const pybind11::handle& value, const char* name, unsigned max) {
    // Takes an int or anything with __index__, but not a float, which would lose its fraction
    // silently. The result is a new reference, released below before any throw can skip it.
    PyObject* index = PyNumber_Index(value.ptr());
    if (index == nullptr) {
        PyErr_Clear();
        throw pybind11::type_error(std::string(name) + " must be an int, not " +
                                   Py_TYPE(value.ptr())->tp_name);
    }
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (overflow != 0 || number < 0 || number > static_cast<long long>(max)) {
        // The longest text, "0 to 0xffffffff", needs 16 bytes with its end.
        char range[32];
        std::snprintf(range, sizeof range, "0 to 0x%x", max);
        throw pybind11::value_error(std::string(name) + " " +
                                    pybind11::repr(value).cast<std::string>() + " is not " + range);
    }
    return static_cast<unsigned>(number);
}

std::vector<std::uint8_t> BytesArgument(const pybind11::handle& data, const char* name,
                                        std::size_t maxLength, BytesForm form) {
    std::vector<std::uint8_t> bytes;
    PyObject* object = data.ptr();
    // Sets and dicts can be iterated too, so they are turned away before the general branch: a set
    // has no order for the bytes, and a dict would give only its keys.
    const bool unordered = PyAnySet_Check(object) || PyDict_Check(object);
    const bool text = PyUnicode_Check(object);
    if (unordered || (text && form == BytesForm::Sequence)) {
        throw pybind11::type_error(std::string(name) +
                                   " must be bytes or a sequence of ints, not " +
                                   Py_TYPE(object)->tp_name);
    }
    if (text) {
        // Each character is one byte by its code point, not by an encoding: "\xff" gives the
        // single byte 0xFF, and a character above that is refused.
        for (Py_ssize_t i = 0; i < PyUnicode_GetLength(object); ++i) {
            const Py_UCS4 code = PyUnicode_ReadChar(object, i);
            if (code > kByteMax) {
                throw pybind11::value_error(std::string(name) +
                                            " holds a character beyond one byte");
            }
            bytes.push_back(static_cast<std::uint8_t>(code));
        }
    } else if (PyBytes_Check(object)) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(object));
        bytes.assign(first, first + PyBytes_GET_SIZE(object));
    } else if (PyByteArray_Check(object)) {
        const auto* first = reinterpret_cast<const std::uint8_t*>(PyByteArray_AS_STRING(object));
        bytes.assign(first, first + PyByteArray_GET_SIZE(object));
    } else if (form == BytesForm::Sequence ? PySequence_Check(object) != 0
                                           : pybind11::isinstance<pybind11::iterable>(data)) {
        for (const pybind11::handle item : data) {
            bytes.push_back(static_cast<std::uint8_t>(IntArgument(item, name, kByteMax)));
            // With a maxLength of 32 the loop stops after the 33rd item, just enough for the check
            // below to fail.
            if (bytes.size() > maxLength) {
                break;  // an endless iterable is refused as too long
            }
        }
    } else {
        throw pybind11::type_error(std::string(name) +
                                   " must be bytes or a sequence of ints, not " +
                                   Py_TYPE(object)->tp_name);
    }
    // One length check for all the forms; text, bytes and bytearray have been copied whole by now.
    if (bytes.size() > maxLength) {
        throw pybind11::value_error(std::string(name) + " holds more than " +
                                    std::to_string(maxLength) + " bytes");
    }
    return bytes;
}

}  // namespace vorn::python
