// Checks of the arguments Python passes in, done before anything goes on the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace vorn::python {

// None (the search), "COMn" or a device path (str or os.PathLike), or an int n for COMn, the
// way smbus2 takes a bus number. TypeError or ValueError for anything else.
std::optional<std::string> PortArgument(const pybind11::handle& port);

// An int (anything with __index__) from 0 to max: TypeError when it is no int, ValueError when
// out of range. name is the parameter's, for the message.
unsigned IntArgument(const pybind11::handle& value, const char* name, unsigned max);

// The bytes of data: bytes, bytearray, a str (each character one byte, as smbus2 takes it) or
// an iterable of ints 0..255; at most maxLength of them.
std::vector<std::uint8_t> BytesArgument(const pybind11::handle& data, const char* name,
                                        std::size_t maxLength);

}  // namespace vorn::python
