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
    ("write_block_data", (0x50, 0, list(range(33))), ValueError),
    ("block_process_call", (0x50, 0, "ab"), TypeError),
    ("process_call", (0x50, 0, 0x10000), ValueError),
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
    (b"/dev/pts/0", TypeError), (-1, ValueError), (2**63, ValueError), (2**70, ValueError),
    (-2**70, ValueError),
])
def test_bad_port_raises_before_any_port_is_opened(sim, port, error):
    with pytest.raises(error):
        vorn.SMBus(port)
    assert "open" not in sim.lines()


# Data for a block call, as smbus2 itself takes it: the bytes it sends, or the error it raises
# before anything goes out. Each case makes its data anew, so that a generator serves both.
BLOCK_DATA = [
    # (id, data, the module's outcome, smbus2's when it differs)
    ("list", lambda: [1, 2, 0xFF], [1, 2, 0xFF], None),
    ("tuple", lambda: (1, 2), [1, 2], None),
    ("bytes", lambda: b"\x00\x7f", [0x00, 0x7F], None),
    ("bytearray", lambda: bytearray(b"\x10"), [0x10], None),
    ("range", lambda: range(3), [0, 1, 2], None),
    ("memoryview", lambda: memoryview(b"ab"), [0x61, 0x62], None),
    ("bools", lambda: [True, False], [1, 0], None),
    ("str", lambda: "ab", TypeError, None),
    ("set", lambda: {1, 2}, TypeError, None),
    ("dict", lambda: {1: 0, 2: 0}, TypeError, ValueError),
    ("generator", lambda: (b for b in [1, 2]), TypeError, None),
    ("int", lambda: 7, TypeError, None),
    ("str-item", lambda: [1, "2"], TypeError, None),
    ("float-item", lambda: [1.0], TypeError, None),
    ("too-long", lambda: list(range(33)), ValueError, None),
    ("byte-over-range", lambda: [1, 300], ValueError, [1, 300 & 0xFF]),  # smbus2 cuts it
    ("negative-byte", lambda: [-1], ValueError, [0xFF]),
]


def outcome(call):
    try:
        return call()
    except (TypeError, ValueError) as error:
        return type(error)


@pytest.fixture
def smbus2_block_sent(monkeypatch):
    """smbus2's own write_i2c_block_data with its ioctl caught: the block it would send."""
    smbus2 = pytest.importorskip("smbus2.smbus2")
    sent = []

    def ioctl(fd, request, argument):
        if request == smbus2.I2C_SMBUS:
            block = argument.data.contents.block
            sent.append(list(block[1:block[0] + 1]))
    monkeypatch.setattr(smbus2, "ioctl", ioctl)

    def write(data):
        smbus2.SMBus().write_i2c_block_data(0x68, 0x10, data)
        return sent.pop()
    return write


@pytest.mark.parametrize("make, ours, theirs", [c[1:] for c in BLOCK_DATA],
                         ids=[c[0] for c in BLOCK_DATA])
def test_block_data_is_taken_as_smbus2_takes_it(sim, smbus2_block_sent, make, ours, theirs):
    assert outcome(lambda: smbus2_block_sent(make())) == (ours if theirs is None else theirs)
    with SMBus(1) as bus:
        mark = len(sim.commands())
        assert outcome(lambda: bus.write_i2c_block_data(0x68, 0x10, make())) in (None, ours)
        if isinstance(ours, list):
            wire = " ".join(["S Wd0 W10", *(f"W{b:02x}" for b in ours), "P"])
            assert sim.wire_since(mark, len(wire.split())) == wire
        else:
            bus.write_quick(0x50)  # the next call's exchanges follow at once: none came before
            assert sim.wire_since(mark, 3) == "S Wa0 P"


MESSAGE_DATA = [
    # (id, buf, the module's outcome, smbus2's when it differs)
    ("str", lambda: "ab\xff", [0x61, 0x62, 0xFF], None),
    ("list", lambda: [1, 2], [1, 2], None),
    ("generator", lambda: (b for b in [3, 4]), [3, 4], None),
    ("wide-str", lambda: "\u0100", ValueError, None),
    ("byte-over-range", lambda: [256], ValueError, None),
    # smbus2 sends a set's or a dict's iteration order
    ("set", lambda: {1, 2}, TypeError, [1, 2]),
    ("frozenset", lambda: frozenset({1, 2}), TypeError, [1, 2]),
    ("dict", lambda: {1: 0, 2: 0}, TypeError, [1, 2]),
]


@pytest.mark.parametrize("make, ours, theirs", [c[1:] for c in MESSAGE_DATA],
                         ids=[c[0] for c in MESSAGE_DATA])
def test_message_bytes_are_taken_as_smbus2_takes_them(make, ours, theirs):
    smbus2 = pytest.importorskip("smbus2")
    assert outcome(lambda: list(smbus2.i2c_msg.write(0x50, make()))) == (
        ours if theirs is None else theirs)
    assert outcome(lambda: list(i2c_msg.write(0x50, make()))) == ours
