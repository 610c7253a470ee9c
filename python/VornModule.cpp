// The Python module vorn: the VORN 2-Wire board from Python, smbus2's way or operation by
// operation.
#include <pybind11/pybind11.h>

#include "python/AdapterBinding.h"
#include "python/I2cMsg.h"
#include "python/SmbusBinding.h"

PYBIND11_MODULE(vorn, module) {
    module.doc() = R"(The VORN 2-Wire (I2C-style) adapter board on a serial port.

SMBus and i2c_msg work as smbus2's do, so that code written for smbus2
runs on the board with one changed import:

    from vorn import SEARCH, SMBus, i2c_msg

    with SMBus(SEARCH) as bus:                 # the board on COM1..COM4
        celsius = bus.read_byte_data(0x48, 0)

Adapter drives the board's own operations one at a time: start, write,
read with or without acknowledge, stop, reset.)";
    // Every docstring starts with its Python signature, as help() shows smbus2's.
    pybind11::options options;
    options.disable_function_signatures();
    module.attr("__version__") = VORN_VERSION;
    vorn::python::BindI2cMsg(module);
    vorn::python::BindAdapter(module);
    vorn::python::BindSmbus(module);
}
