"""A user's script, typed as mypy --strict wants it: it checks clean against the stubs."""

from typing import List

import vorn


def temperature(bus: vorn.SMBus) -> float:
    raw = bus.read_word_data(0x48, 0x00)
    return ((raw & 0xFF) << 8 | raw >> 8) / 256.0


def first_bytes(bus: vorn.SMBus, count: int) -> List[int]:
    return bus.read_i2c_block_data(0x50, 0x00, count)


def main() -> None:
    with vorn.SMBus(vorn.SEARCH) as bus:
        print(temperature(bus), first_bytes(bus, 4))


if __name__ == "__main__":
    main()
