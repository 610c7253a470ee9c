"""Bad arguments: ValueError or TypeError before anything goes to the board."""

import pytest

import vorn
from vorn import SMBus, i2c_msg

BAD_CALLS = [
    # (call, arguments, error)
    ("read_byte", (0x80,), ValueError),
    ("read_byte", (-1,), ValueError),
    ("read_byte", ("0x50",), TypeError),
    ("read_byte", (80.0,), TypeError),
    ("write_byte", (0x50, 0x100), ValueError),
    ("read_byte_data", (0x50, 256), ValueError),
    ("write_byte_data", (0x50, 0, -1), ValueError),
    ("write_byte_data", (0x50, None, 1), TypeError),
    ("write_word_data", (0x50, 0, 0x10000), ValueError),
    ("read_i2c_block_data", (0x50, 0, 33), ValueError),
    ("read_i2c_block_data", (0x50, 0, 0), ValueError),
    ("write_i2c_block_data", (0x50, 0, list(range(33))), ValueError),
    ("write_i2c_block_data", (0x50, 0, [1, 256]), ValueError),
    ("write_i2c_block_data", (0x50, 0, 7), TypeError),
    ("write_i2c_block_data", (0x50, 0, [1, "2"]), TypeError),
    ("i2c_rdwr", (), ValueError),
    ("i2c_rdwr", ([0x50, 0],), TypeError),
    ("i2c_rdwr", (i2c_msg.read(0x80, 1),), ValueError),  # 7-bit without I2C_M_TEN
    ("i2c_rdwr", (i2c_msg.write(0x50, [0]),) * 43, ValueError),
]


@pytest.mark.parametrize("call, args, error", BAD_CALLS,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(BAD_CALLS)])
def test_bad_argument_raises_before_anything_is_sent(sim, call, args, error):
    with SMBus(1) as bus:
        mark = len(sim.commands())
        with pytest.raises(error):
            getattr(bus, call)(*args)
        bus.write_quick(0x50)  # the next call's exchanges follow at once: none came before
        assert sim.wire_since(mark, 3) == "S Wa0 P"


@pytest.mark.parametrize("make, error", [
    (lambda: i2c_msg.read(0x50, 0), ValueError),
    (lambda: i2c_msg.read(0x50, 8193), ValueError),
    (lambda: i2c_msg.write(0x50, [300]), ValueError),
    (lambda: i2c_msg.write(0x50, "\u0100"), ValueError),
    (lambda: i2c_msg.write(0x400, []), ValueError),
    (lambda: i2c_msg.write(0x50, None), TypeError),
])
def test_bad_message_is_refused_when_made(make, error):
    with pytest.raises(error):
        make()


@pytest.mark.parametrize("port, error", [
    (0, ValueError), (5, ValueError), ("", ValueError), (True, TypeError), (1.0, TypeError),
    (b"/dev/pts/0", TypeError),
])
def test_bad_port_raises_before_any_port_is_opened(sim, port, error):
    with pytest.raises(error):
        vorn.SMBus(port)
    assert "open" not in sim.lines()
