"""Failures as the Linux I2C drivers report them through smbus2, each with the bus released."""

import errno

import pytest

from vorn import SMBus, i2c_msg

# (simulator options, call, arguments, errno, words of the message, wire after the call)
FAILURES = [
    ((), "read_byte_data", (0x51, 0x00), errno.EREMOTEIO, "address byte 0xa2: not acknowledged",
     "S Wa2 P"),
    ((), "write_quick", (0x10,), errno.EREMOTEIO, "not acknowledged", "S W20 P"),
    (("--fault", "reply=e1", "--fault-on", "a1", "--fault-at", "3"), "write_byte_data",
     (0x68, 0x08, 0x01), errno.EREMOTEIO, "data byte (0x01): not acknowledged (status 0xe1)",
     "S Wd0 W08 W01 P"),
    (("--fault", "no-reply", "--fault-on", "a2"), "read_word_data", (0x48, 0x00),
     errno.ETIMEDOUT, "read 1 of 2: no reply", "S W90 W00 S W91 R+ R- P"),
    (("--fault", "wrong-status", "--fault-on", "a2"), "read_byte", (0x48,), errno.EIO,
     "read: wrong status 0xb3", "S W91 R- P"),
    (("--fault", "reply=b2", "--fault-on", "a2"), "read_byte", (0x48,), errno.EIO,
     "read: incomplete reply (1 of 2 bytes)", "S W91 R- P"),
    (("--fault", "no-reply", "--fault-on", "a0"), "write_byte", (0x48, 0x00), errno.ETIMEDOUT,
     "start: no reply", "S P"),
]


@pytest.mark.parametrize("options, call, args, error, words, wire", FAILURES,
                         ids=[f[1] + "-" + (f[0][1] if f[0] else "nack") for f in FAILURES])
def test_failure_raises_its_errno_and_releases_the_bus(start_sim, options, call, args, error,
                                                       words, wire):
    sim = start_sim(*options)
    with SMBus() as bus:
        mark = len(sim.commands())
        with pytest.raises(OSError) as raised:
            getattr(bus, call)(*args)
        assert sim.wire_since(mark, len(wire.split())) == wire
    assert raised.value.errno == error
    assert words in raised.value.strerror
    assert raised.value.strerror.startswith(__import__("os").strerror(error))


def test_no_reply_is_a_timeout_error_as_python_names_etimedout(start_sim):
    start_sim("--fault", "no-reply", "--fault-on", "a1")
    with SMBus() as bus, pytest.raises(TimeoutError):
        bus.read_byte(0x48)


def test_vanished_board_fails_every_later_call_and_close_still_works(start_sim):
    sim = start_sim("--disconnect-after", "4")
    with SMBus() as bus:
        bus.write_quick(0x50)  # start, address, stop: three commands
        for _ in range(2):
            with pytest.raises(OSError):
                bus.read_byte_data(0x48, 0)
        with pytest.raises(OSError):
            bus.i2c_rdwr(i2c_msg.read(0x50, 4))
    assert "disconnect" in sim.wait_for(lambda lines: "disconnect" in lines)


def test_vanished_board_is_eio(start_sim):
    start_sim("--disconnect-after", "4")
    with SMBus() as bus:
        bus.write_quick(0x50)
        with pytest.raises(OSError) as raised:
            bus.read_byte_data(0x48, 0)
    assert raised.value.errno == errno.EIO
    assert "gone" in raised.value.strerror
