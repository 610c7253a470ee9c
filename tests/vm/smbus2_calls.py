#!/usr/bin/env python3
"""smbus2_calls.py BUS CALL...: each CALL ("read_byte_data 0x50 0x10", "write_i2c_block_data 0x51
0xfe 1,2,3") on smbus2's SMBus(BUS), one line each: the call, then its result or the errno's
name of the OSError it raised. The same lines on two buses mean smbus2 saw the same."""

import errno
import sys

import smbus2


def argument(word):
    if "," in word or word == "[]":
        return [int(item, 0) for item in word.strip("[]").split(",") if item]
    return int(word, 0)


def main():
    bus = smbus2.SMBus(int(sys.argv[1]))
    for call in sys.argv[2:]:
        method, *words = call.split()
        try:
            result = getattr(bus, method)(*map(argument, words))
            shown = "None" if result is None else (
                " ".join(f"0x{value:02x}" for value in result) if isinstance(result, list)
                else f"0x{result:x}")
        except OSError as error:
            shown = f"OSError {errno.errorcode.get(error.errno, error.errno)}"
        print(f"{call} -> {shown}")
    bus.close()


if __name__ == "__main__":
    main()
