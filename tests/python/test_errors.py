"""Failures as the Linux I2C drivers report them through smbus2, each with the bus released, and
ports that do not open, each with its own errno as smbus2's open of a bus has."""

import errno
import os

import pytest

from vorn import SMBus, i2c_msg

# (simulator options, call, arguments, errno, words of the message, wire after the call)
FAILURES = [
    ((), "read_byte_data", (0x51, 0x00), errno.ENXIO, "address 0x51 (write, byte 0xa2): not acknowledged",
     "S Wa2 P"),
    ((), "write_quick", (0x10,), errno.ENXIO, "not acknowledged", "S W20 P"),
    (("--fault", "reply=e1", "--fault-on", "a1", "--fault-at", "3"), "write_byte_data",
     (0x68, 0x08, 0x01), errno.EREMOTEIO, "data byte 2 of 2 (0x01): not acknowledged (status 0xe1)",
     "S Wd0 W08 W01 P"),
    # A read with acknowledge that failed may have left the device driving the data line: one
    # more byte is read without acknowledge before the stop.
    (("--fault", "no-reply", "--fault-on", "a2"), "read_word_data", (0x48, 0x00),
     errno.ETIMEDOUT, "no reply", "S W90 W00 S W91 R+ R- P"),
    (("--fault", "wrong-status", "--fault-on", "a2"), "read_byte", (0x48,), errno.EIO,
     "wrong status 0xb3", "S W91 R- P"),
    (("--fault", "reply=b2", "--fault-on", "a2"), "read_byte", (0x48,), errno.EIO,
     "incomplete reply (1 of 2 bytes)", "S W91 R- P"),
    (("--fault", "no-reply", "--fault-on", "a0"), "write_byte", (0x48, 0x00), errno.ETIMEDOUT,
     "start: no reply", "S P"),
]


@pytest.mark.parametrize("options, call, args, error, words, wire", FAILURES,
                         ids=[f[1] + "-" + (f[0][1] if f[0] else "nack") for f in FAILURES])
def test_failure_raises_its_errno_and_releases_the_bus(start_sim, options, call, args, error,
                                                       words, wire):
    sim = start_sim(*options)
    with SMBus(1) as bus:
        mark = len(sim.commands())
        with pytest.raises(OSError) as raised:
            getattr(bus, call)(*args)
        assert sim.wire_since(mark, len(wire.split())) == wire
    assert raised.value.errno == error
    assert words in raised.value.strerror
    assert raised.value.strerror.startswith(os.strerror(error))


def test_no_reply_is_a_timeout_error_as_python_names_etimedout(start_sim):
    start_sim("--fault", "no-reply", "--fault-on", "a1")
    with SMBus(1) as bus, pytest.raises(TimeoutError):
        bus.read_byte(0x48)


def test_vanished_board_fails_every_later_call_and_close_still_works(start_sim):
    sim = start_sim("--disconnect-after", "4")
    with SMBus(1) as bus:
        bus.write_quick(0x50)  # start, address, stop: three commands
        for _ in range(2):
            with pytest.raises(OSError):
                bus.read_byte_data(0x48, 0)
        with pytest.raises(OSError):
            bus.i2c_rdwr(i2c_msg.read(0x50, 4))
    assert "disconnect" in sim.wait_for(lambda lines: "disconnect" in lines)


def test_vanished_board_is_eio(start_sim):
    start_sim("--disconnect-after", "4")
    with SMBus(1) as bus:
        bus.write_quick(0x50)
        with pytest.raises(OSError) as raised:
            bus.read_byte_data(0x48, 0)
    assert raised.value.errno == errno.EIO
    assert "gone" in raised.value.strerror


def in_child_as_ordinary_user(call):
    """call() in a forked child, as the user nobody when this is root (root opens anything);
    returns (errno, text) of the OSError it raised, or None."""
    import pickle
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        result = None
        try:
            if os.geteuid() == 0:
                os.setgid(65534)
                os.setgroups([])
                os.setuid(65534)
            call()
        except OSError as error:
            result = (error.errno, str(error))
        finally:
            os.write(write_end, pickle.dumps(result))
            os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        result = pickle.loads(pipe.read())
    os.waitpid(pid, 0)
    return result


def test_a_port_that_may_not_be_opened_is_a_permission_error_with_the_dialout_hint(tmp_path):
    forbidden = tmp_path / "ttyFORBIDDEN"
    forbidden.touch(mode=0o000)
    errnum, text = in_child_as_ordinary_user(lambda: SMBus(str(forbidden)))
    assert errnum == errno.EACCES
    assert "dialout" in text


@pytest.mark.parametrize("open_bus, error, words", [
    (lambda sim, tmp: SMBus(str(tmp / "ttyMISSING")), FileNotFoundError, "missing"),
    (lambda sim, tmp: SMBus(1), FileNotFoundError, "COM1"),  # COM1 names a path that is not there
    (lambda sim, tmp: SMBus(str(tmp)), OSError, "not a serial device"),
], ids=["missing-path", "missing-com", "not-a-terminal"])
def test_a_port_that_does_not_open_raises_its_own_error(start_sim, tmp_path, open_bus, error,
                                                        words):
    sim = start_sim(com=2)
    with pytest.raises(error) as raised:
        open_bus(sim, tmp_path)
    assert words in str(raised.value)
    assert "open" not in sim.lines()


def test_a_board_held_by_another_process_is_ebusy_naming_it(sim):
    import subprocess
    import sys
    holder = subprocess.Popen(
        [sys.executable, "-c", "import sys, vorn\nbus = vorn.SMBus(1)\nprint('held', flush=True)\n"
         "sys.stdin.read()"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        with pytest.raises(OSError) as raised:
            SMBus(1)
        assert raised.value.errno == errno.EBUSY
        assert f"process {holder.pid}" in str(raised.value)
    finally:
        holder.communicate("", timeout=10)


def hold_the_board():
    import subprocess
    import sys
    holder = subprocess.Popen(
        [sys.executable, "-c", "import sys, vorn\nbus = vorn.SMBus(1)\nprint('held', flush=True)\n"
         "sys.stdin.read()"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "held\n"
    return holder


def test_wait_takes_the_board_once_its_holder_lets_go(sim):
    import threading
    import time
    holder = hold_the_board()
    try:
        release = threading.Timer(0.5, lambda: holder.communicate("", timeout=10))
        started = time.monotonic()
        release.start()
        with SMBus(1, wait=30) as bus:
            assert time.monotonic() - started >= 0.4, "it did not wait"
            assert bus.read_byte_data(0x48, 0x00) == 0x19
        release.join()
    finally:
        if holder.poll() is None:
            holder.communicate("", timeout=10)


def test_a_wait_that_runs_out_is_ebusy(sim):
    import time
    holder = hold_the_board()
    try:
        started = time.monotonic()
        with pytest.raises(OSError) as raised:
            SMBus(1, wait=0.3)
        assert time.monotonic() - started >= 0.3
        assert raised.value.errno == errno.EBUSY
        assert f"process {holder.pid}" in str(raised.value)
    finally:
        holder.communicate("", timeout=10)


@pytest.mark.parametrize("wait, error", [
    (-1, ValueError), (86401, ValueError), (float("nan"), ValueError), (2**2000, ValueError),
    ("1", TypeError), (True, TypeError),
])
def test_a_bad_wait_is_refused_before_any_port_is_opened(sim, wait, error):
    with pytest.raises(error):
        SMBus(1, wait=wait)
    assert "open" not in sim.lines()
