"""Each SMBus call: the operations it puts on the wire (from the simulator's log) and its result.

Wire tokens: S start, Wxx write byte xx, R+ read with acknowledge, R- read without, P stop.
The default board: eeprom at 0x50 (erased: 0xff), clock at 0x68 (RAM from 0x08), sensor at 0x48
(25.0 degrees: 0x19 0x00, most significant byte first; hysteresis 75.0: 0x4b 0x00).
"""

import pytest

from vorn import SMBus

CASES = [
    # (call, arguments, wire, result)
    ("write_quick", (0x50,), "S Wa0 P", None),
    ("read_byte", (0x48,), "S W91 R- P", 0x19),
    ("write_byte", (0x48, 0x02), "S W90 W02 P", None),
    ("read_byte_data", (0x48, 0x02), "S W90 W02 S W91 R- P", 0x4B),
    ("write_byte_data", (0x68, 0x08, 0x5A), "S Wd0 W08 W5a P", None),
    ("read_word_data", (0x48, 0x00), "S W90 W00 S W91 R+ R- P", 0x0019),
    ("read_word_data", (0x48, 0x02), "S W90 W02 S W91 R+ R- P", 0x004B),
    ("write_word_data", (0x68, 0x0A, 0x1234), "S Wd0 W0a W34 W12 P", None),
    ("read_i2c_block_data", (0x50, 0xFE, 3), "S Wa0 Wfe S Wa1 R+ R+ R- P", [0xFF] * 3),
    ("read_i2c_block_data", (0x68, 0x08, 1), "S Wd0 W08 S Wd1 R- P", [0x00]),
    ("write_i2c_block_data", (0x68, 0x10, [1, 2, 0xFF]), "S Wd0 W10 W01 W02 Wff P", None),
    ("write_i2c_block_data", (0x68, 0x10, b""), "S Wd0 W10 P", None),
    # force is accepted, positionally and by name, and changes nothing.
    ("read_byte_data", (0x48, 0x00, True), "S W90 W00 S W91 R- P", 0x19),
]


@pytest.mark.parametrize("call, args, wire, result", CASES,
                         ids=[f"{c[0]}{c[1]}" for c in CASES])
def test_call_puts_its_transaction_on_the_wire(sim, call, args, wire, result):
    with SMBus(1) as bus:
        mark = len(sim.commands())
        assert getattr(bus, call)(*args) == result
        assert sim.wire_since(mark, len(wire.split())) == wire
        assert bus.address == args[0]


# Writes, each read back through another call: the value lands where the call says.
WRITTEN = [
    ("write_byte_data", (0x68, 0x09, 0xA5), ("read_byte_data", (0x68, 0x09)), 0xA5),
    ("write_word_data", (0x68, 0x0A, 0xBEEF), ("read_word_data", (0x68, 0x0A)), 0xBEEF),
    ("write_word_data", (0x68, 0x0A, 0xBEEF), ("read_i2c_block_data", (0x68, 0x0A, 2)),
     [0xEF, 0xBE]),
    ("write_i2c_block_data", (0x68, 0x20, bytearray(range(32))),
     ("read_i2c_block_data", (0x68, 0x20, 32)), list(range(32))),
    ("write_byte", (0x48, 0x03), ("read_word_data", (0x48, 0x03)), 0x0050),  # limit 80.0
]


@pytest.mark.parametrize("write, args, read, expected", WRITTEN,
                         ids=[f"{w[0]}-{w[2][0]}" for w in WRITTEN])
def test_written_value_reads_back(sim, write, args, read, expected):
    with SMBus(1) as bus:
        getattr(bus, write)(*args)
        assert getattr(bus, read[0])(*read[1]) == expected


def test_word_write_forms_the_sensor_register_from_the_low_byte_first(sim):
    with SMBus(1) as bus:
        bus.write_word_data(0x48, 0x03, 0x005A)  # 90.0 degrees, most significant byte 0x5a
        mark = len(sim.commands())
        assert bus.read_i2c_block_data(0x48, 0x03, 2) == [0x5A, 0x00]
        assert sim.wire_since(mark, 8).endswith("R+ R- P")
