"""What a signal and a held bus do to the programs run through vorn-i2c: a page write that a
signal reaches is finished and stopped before the program ends (as the kernel finishes an I2C
transfer), a second signal cuts it short without a stop, and a bus that an earlier program left
held is reset once by the next start."""

import os
import signal
import subprocess
import time

import pytest

from conftest import VORN_I2C, Board

PAGE = ["0xa0", "0xa1", "0xa2", "0xa3", "0xa4", "0xa5", "0xa6", "0xa7"]
STORED = "a0: stored page 08: a0 a1 a2 a3 a4 a5 a6 a7"


@pytest.fixture
def slow_board(tmp_path):
    """A board whose writes each take 30 ms (within the read's time-out)."""
    started = Board(tmp_path, ("--fault", "late", "--late-ms", "30", "--fault-on", "a1"))
    yield started
    started.stop()


def writes_in(lines):
    return sum(line.startswith("cmd a1") for line in lines)


def read_page(board):
    """The page as the EEPROM holds it, once its write cycle is over."""
    give_up = time.monotonic() + 10
    while True:
        read = board.run("i2ctransfer", "-y", "0", "w1@0x50", "0x08", "r8")
        if read.returncode == 0 or time.monotonic() > give_up:
            return read.stdout


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP],
                         ids=["SIGTERM", "SIGINT", "SIGHUP"])
@pytest.mark.parametrize("twice", [False, True], ids=["once", "twice"])
def test_a_signal_in_a_page_write_leaves_the_page_whole(slow_board, sig, twice):
    writer = subprocess.Popen([VORN_I2C, "i2ctransfer", "-y", "0", "w9@0x50", "0x08", *PAGE],
                              env=slow_board.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True)
    try:
        slow_board.wait_for(lambda lines: writes_in(lines) >= 4)  # address, 0x08, two bytes
        writer.send_signal(sig)
        if twice:
            # The board logs a byte as it answers it, and the program takes a pending signal
            # only after that answer: a second one sent on the fifth byte's line can find the
            # first still pending and merge with it. The sixth byte went out after the first
            # was taken.
            slow_board.wait_for(lambda lines: writes_in(lines) >= 6)
            writer.send_signal(sig)
        _, err = writer.communicate(timeout=60)
    finally:
        if writer.poll() is None:
            writer.kill()
    assert writer.returncode == -sig, "the program ends by the signal, once the call is over"
    lines = slow_board.wait_for(lambda lines: lines and lines[-1] == "close")
    if twice:
        assert writes_in(lines) < 10
        assert not any(line.startswith("cmd a3") for line in lines), "a stop after part of it"
        assert "vorn-i2c: second signal: message 1: interrupted twice: the write message was " \
               "cut short at data byte " in err, err
        assert read_page(slow_board) == "0xff 0xff 0xff 0xff 0xff 0xff 0xff 0xff\n"
    else:
        assert writes_in(lines) == 10
        assert lines[lines.index(STORED) - 1] == "cmd a3 00 -> b3"
        assert read_page(slow_board) == " ".join(PAGE) + "\n"
    assert sum(line.startswith("a0: ") for line in slow_board.lines()) == (0 if twice else 1)


@pytest.mark.parametrize("client", [
    ["i2cget", "-y", "0", "0x68", "0x08"],
    ["i2cdetect", "-y", "-r", "0", "0x68", "0x68"],
], ids=["i2cget", "i2cdetect"])
def test_a_bus_left_held_is_reset_by_the_next_start(board, client):
    # raw acknowledges a byte and stops: the EEPROM goes on driving the data line.
    held = subprocess.run([os.environ["VORN_CLI"], "raw", "start", "write", "a1", "read-ack",
                           "stop"], env=board.env, capture_output=True, text=True, timeout=60)
    assert held.returncode == 0, held.stderr
    board.wire()
    result = board.run(*client)
    assert result.returncode == 0, result.stderr
    assert board.wire().startswith("S X S"), "a start answered e0, the reset, the start again"
    if client[0] == "i2cget":
        assert result.stdout == "0x00\n"
    else:
        assert " 68 " in result.stdout.splitlines()[7]


def test_a_bus_that_the_reset_does_not_free_is_ebusy(tmp_path):
    stuck = Board(tmp_path, ("--fault", "stuck-bus"))
    try:
        held = subprocess.run([os.environ["VORN_CLI"], "raw", "start", "write", "a1",
                               "read-ack", "stop"], env=stuck.env, capture_output=True,
                              text=True, timeout=60)
        assert held.returncode == 0, held.stderr
        stuck.wire()
        result = stuck.run("i2ctransfer", "-y", "0", "w1@0x68", "0x08")
        assert result.returncode == 1
        assert result.stderr == "Error: Sending messages failed: Device or resource busy\n"
    finally:
        stuck.stop()
