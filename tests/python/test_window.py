"""SMBus(..., window=N): commands in flight for reads of many bytes, the same wire and result as
one command at a time; a board that loses what overflows its input buffer makes the module fall
back, say so once, and still return the same bytes."""

import os
import subprocess
import sys

import pytest

from vorn import SMBus, i2c_msg

PATTERN = list(range(0x20, 0x40))


def write_pattern(bus):
    for page in range(0, len(PATTERN), 8):
        bus.write_i2c_block_data(0x50, page, PATTERN[page:page + 8])
        while True:  # the EEPROM is busy (NACK) until its write cycle is over
            try:
                bus.write_quick(0x50)
                break
            except OSError:
                pass


def read_back(sim, window):
    with SMBus(1, window=window) as bus:
        write_pattern(bus)
        mark = len(sim.commands())
        write, read = i2c_msg.write(0x50, [0x00]), i2c_msg.read(0x50, len(PATTERN))
        bus.i2c_rdwr(write, read)
        block = bus.read_i2c_block_data(0x50, 0x08, 16)
        byte = bus.read_byte_data(0x50, 0x11)
        wire = sim.wire_since(mark, 3 + 2 + len(PATTERN) + 1 + 5 + 16 + 1 + 7)
    return list(read), block, byte, wire


@pytest.mark.parametrize("window", [1, 8, 64])
def test_reads_in_flight_send_the_same_wire_and_return_the_same_bytes(start_sim, window):
    sim = start_sim()
    got, block, byte, wire = read_back(sim, window)
    assert got == PATTERN
    assert block == PATTERN[8:24]
    assert byte == PATTERN[0x11]
    assert wire.startswith("S Wa0 W00 S Wa1 " + "R+ " * (len(PATTERN) - 1) + "R- P")
    assert wire.endswith("S Wa0 W11 S Wa1 R- P")


def test_a_lossy_input_buffer_falls_back_to_the_same_bytes_and_says_so_once(start_sim, capfd):
    sim = start_sim("--rx-buffer", "6")
    got, block, byte, _ = read_back(sim, 8)
    assert (got, block, byte) == (PATTERN, PATTERN[8:24], PATTERN[0x11])
    assert any(line.startswith("rx-overrun") for line in sim.lines())
    assert capfd.readouterr().err.count("going on one command at a time") == 1


@pytest.mark.parametrize("window, error", [
    (0, ValueError), (65, ValueError), (2**80, ValueError), ("8", TypeError), (True, TypeError),
    (8.0, TypeError),
])
def test_a_bad_window_is_refused_before_any_port_is_opened(sim, window, error):
    with pytest.raises(error):
        SMBus(1, window=window)
    assert "open" not in sim.lines()


@pytest.mark.parametrize("value, raises", [("abc", True), ("0", True), ("8", False), ("", False)])
def test_vorn_window_is_read_once_and_a_bad_one_is_a_value_error(sim, value, raises):
    script = ("from vorn import SMBus\n"
              "try:\n"
              "    SMBus(1).close()\n"
              "    print('opened')\n"
              "except ValueError as error:\n"
              "    print('ValueError', error)\n")
    env = dict(os.environ, VORN_WINDOW=value)
    result = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True,
                            text=True, timeout=60, check=True)
    if raises:
        assert result.stdout.startswith("ValueError VORN_WINDOW needs a number of commands")
    else:
        assert result.stdout == "opened\n", result.stderr
