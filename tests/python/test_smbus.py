"""Each SMBus call: the operations it puts on the wire (from the simulator's log) and its result.

Wire tokens: S start, Wxx write byte xx, R+ read with acknowledge, R- read without, P stop.
The default board: eeprom at 0x50 (erased: 0xff), clock at 0x68 (RAM from 0x08), sensor at 0x48
(25.0 degrees: 0x19 0x00, most significant byte first; hysteresis 75.0: 0x4b 0x00).
"""

import errno
import os

import pytest

from vorn import I2cFunc, SMBus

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


# The clock's RAM from 0x10 for the block and process calls: a block of 3 at 0x10, and at 0x13
# the count a block process call finds after writing its two bytes.
RAM = [0x03, 0xA1, 0xA2, 0x02, 0x20, 0x21]
RAM_CASES = [
    # (call, arguments, wire, result)
    ("read_block_data", (0x68, 0x10), "S Wd0 W10 S Wd1 R+ R+ R+ R- P", [0xA1, 0xA2, 0x02]),
    ("write_block_data", (0x68, 0x10, [7, 8]), "S Wd0 W10 W02 W07 W08 P", None),
    ("write_block_data", (0x68, 0x10, []), "S Wd0 W10 W00 P", None),
    ("process_call", (0x68, 0x10, 0x1234), "S Wd0 W10 W34 W12 S Wd1 R+ R- P", 0x02A2),
    ("block_process_call", (0x68, 0x10, [5, 6]), "S Wd0 W10 W02 W05 W06 S Wd1 R+ R+ R- P",
     [0x20, 0x21]),
]


@pytest.fixture
def ram_bus(sim):
    """SMBus(1) on the default board, the clock's RAM from 0x10 holding RAM."""
    with SMBus(1) as bus:
        bus.write_i2c_block_data(0x68, 0x10, RAM)
        yield bus


@pytest.mark.parametrize("call, args, wire, result", RAM_CASES,
                         ids=[f"{c[0]}{c[1]}" for c in RAM_CASES])
def test_block_and_process_call_put_their_transaction_on_the_wire(sim, ram_bus, call, args, wire,
                                                                   result):
    mark = len(sim.commands())
    assert getattr(ram_bus, call)(*args) == result
    assert sim.wire_since(mark, len(wire.split())) == wire


def test_written_block_holds_its_count_then_its_bytes(ram_bus):
    ram_bus.write_block_data(0x68, 0x10, list(range(0x40, 0x60)))  # the longest: 32
    assert ram_bus.read_block_data(0x68, 0x10) == list(range(0x40, 0x60))
    assert ram_bus.read_i2c_block_data(0x68, 0x10, 2) == [32, 0x40]


@pytest.mark.parametrize("count", [0, 33])
def test_block_count_out_of_range_is_eproto_with_the_read_ended(sim, ram_bus, count):
    ram_bus.write_byte_data(0x68, 0x10, count)
    mark = len(sim.commands())
    with pytest.raises(OSError) as raised:
        ram_bus.read_block_data(0x68, 0x10)
    assert raised.value.errno == errno.EPROTO
    # The count was read with acknowledge (a block follows it): one byte more without, then stop.
    assert sim.wire_since(mark, 7) == "S Wd0 W10 S Wd1 R+ R- P"


def pec(*data):
    """SMBus packet error code: CRC-8, polynomial x^8 + x^2 + x + 1."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc << 1 ^ 0x07 if crc & 0x80 else crc << 1) & 0xFF
    return crc


def test_pec_goes_with_each_write_and_is_checked_on_each_read(sim, ram_bus):
    assert ram_bus.pec == 0
    ram_bus.enable_pec()
    assert ram_bus.pec == 1
    mark = len(sim.commands())
    ram_bus.write_byte_data(0x68, 0x10, 0x55)
    assert sim.wire_since(mark, 5) == f"S Wd0 W10 W55 W{pec(0xD0, 0x10, 0x55):02x} P"
    # The clock has no PEC of its own: the byte after the data is what the RAM holds.
    good = pec(0xD0, 0x10, 0xD1, 0x55)
    ram_bus.pec = 0
    ram_bus.write_byte_data(0x68, 0x11, good)
    ram_bus.pec = 1
    assert ram_bus.read_byte_data(0x68, 0x10) == 0x55
    ram_bus.pec = 0
    ram_bus.write_byte_data(0x68, 0x11, good ^ 0x01)
    ram_bus.pec = 1
    with pytest.raises(OSError) as raised:
        ram_bus.read_byte_data(0x68, 0x10)
    assert raised.value.errno == errno.EBADMSG


def test_funcs_and_i2cfunc_are_smbus2s(sim):
    smbus2 = pytest.importorskip("smbus2")
    assert {m.name: m.value for m in I2cFunc} == {m.name: m.value for m in smbus2.I2cFunc}
    bus = SMBus()
    assert bus.funcs == I2cFunc(0) and bus.fd is None
    bus.open(1)
    for needed in (I2cFunc.I2C, I2cFunc.ADDR_10BIT, I2cFunc.SMBUS_PEC, I2cFunc.SMBUS_QUICK,
                   I2cFunc.SMBUS_BLOCK_DATA, I2cFunc.SMBUS_BLOCK_PROC_CALL,
                   I2cFunc.SMBUS_I2C_BLOCK):
        assert bus.funcs & needed == needed, needed
    assert isinstance(bus.funcs, I2cFunc)
    fd = bus.fd
    assert fd >= 3 and os.get_inheritable(fd) is False
    with pytest.raises(OSError) as raised:
        os.write(fd, b"\x00")  # never taken as done: nothing reaches the bus this way
    assert raised.value.errno == errno.EBADF
    bus.close()
    assert bus.fd is None
    with pytest.raises(OSError):
        os.fstat(fd)  # the descriptor went with the bus
