// vorn.SMBus: smbus2's SMBus on the board.
#pragma once

#include <pybind11/pybind11.h>

namespace vorn::python {

void BindSmbus(pybind11::module_& module);

}  // namespace vorn::python
