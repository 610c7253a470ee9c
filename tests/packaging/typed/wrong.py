"""A user's script with a wrong argument type: mypy --strict must find it through the stubs."""

import vorn


def first_byte(bus: vorn.SMBus) -> int:
    return bus.read_byte_data(0x50, "0x00")  # the register as text: wrong
