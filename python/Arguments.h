// Checks of the arguments Python passes in, done before anything goes on the bus.
#pragma once

#include <chrono>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace vorn::python {

// None (the search), "COMn" or a device path (str or os.PathLike), or an int n for COMn, the
// way smbus2 takes a bus number. TypeError or ValueError for anything else.
// SMBus(..., wait=SECONDS): None or a number of seconds 0 to 86400 (TypeError, ValueError).
std::chrono::milliseconds WaitArgument(const pybind11::handle& wait);
// SMBus(..., window=N): None (VORN_WINDOW's, which must then be good) or 1 to 64 commands ahead
// of their replies; 0 stands for None (TypeError, ValueError).
int WindowArgument(const pybind11::handle& window);

std::optional<std::string> PortArgument(const pybind11::handle& port);

// An int (anything with __index__) from 0 to max: TypeError when it is no int, ValueError when
// out of range. name is the parameter's, for the message.
unsigned IntArgument(const pybind11::handle& value, const char* name, unsigned max);

// What a call takes as its bytes, as smbus2 takes them. Neither takes a set or a dict: their
// order is no order of bytes on the wire.
enum class BytesForm : std::uint8_t {
    Sequence,  // the block calls: bytes, bytearray or a sequence of ints (a list, a tuple, ...)
    Message,   // i2c_msg.write: also a str (each character one byte) and any iterable of ints
};

// The bytes of data, each 0..255, at most maxLength of them: TypeError for a kind the form does
// not take, ValueError for a value.
std::vector<std::uint8_t> BytesArgument(const pybind11::handle& data, const char* name,
                                        std::size_t maxLength, BytesForm form);

}  // namespace vorn::python
