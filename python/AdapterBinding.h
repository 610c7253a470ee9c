// vorn.Adapter: the board's bus operations one at a time.
#pragma once

#include <pybind11/pybind11.h>

namespace vorn::python {

void BindAdapter(pybind11::module_& module);

}  // namespace vorn::python
