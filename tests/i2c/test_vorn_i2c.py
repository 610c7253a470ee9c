"""vorn-i2c itself: which bus it gives the board, what it says, what it hands its command."""

import os
import re
import subprocess
import threading
import time

import pytest

from conftest import VORN_I2C

SHOW = ["/bin/sh", "-c", 'echo "$VORN_I2C_BUS $VORN_I2C_PORT|$LD_PRELOAD"']


def machine_buses(board, *names):
    for name in names:
        path = board.root / "dev" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.touch()


def test_without_bus_the_lowest_free_number_is_taken_and_exported(board):
    machine_buses(board, "i2c-0", "i2c-1", "i2c/2", "i2c-4")
    result = board.run("-v", *SHOW)
    assert result.returncode == 0
    assert result.stderr == "vorn-i2c: the board is /dev/i2c-3\n"
    bus, preload = result.stdout.strip().split("|")
    assert bus == "3 "
    assert os.path.basename(preload.split(":")[0]) == "libvorn-i2c.so"
    assert board.commands() == [], "a command that never opens the bus touches no port"


def test_a_bus_that_hides_an_adapter_of_the_machine_is_said(board):
    machine_buses(board, "i2c-1")
    hidden = board.run("--bus", "1", *SHOW)
    assert hidden.stderr == ("vorn-i2c: /dev/i2c-1 is an adapter of this machine; /bin/sh sees "
                             "the board in its place\n")
    assert hidden.stdout.startswith("1 ")
    free = board.run("--bus=7", "--port", "COM1", *SHOW)
    assert (free.stderr, free.stdout.split("|")[0]) == ("", "7 COM1")


def test_the_commands_own_preload_and_port_are_kept(board):
    env = dict(board.env, LD_PRELOAD="/nonexistent/other.so", VORN_I2C_PORT="COM3")
    bus, preload = board.run(*SHOW, env=env).stdout.strip().split("|")
    assert bus == "0 COM3"
    assert preload.split(":")[1] == "/nonexistent/other.so"


def test_the_library_goes_after_a_sanitizer_runtime_already_named(board):
    env = dict(board.env, LD_PRELOAD="/opt/libasan.so.8 /nonexistent/other.so")
    preload = board.run(*SHOW, env=env).stdout.strip().split("|")[1].split(":")
    assert preload[0] == "/opt/libasan.so.8"
    assert os.path.basename(preload[1]) == "libvorn-i2c.so"
    assert preload[2] == "/nonexistent/other.so"


@pytest.mark.parametrize("argv, status, error", [
    ([], 2, "vorn-i2c: no command to run"),
    (["--bus", "x", "true"], 2, "vorn-i2c: --bus needs a bus number from 0 to 1048575, not 'x'"),
    (["--bus"], 2, "vorn-i2c: --bus needs a bus number from 0 to 1048575"),
    (["--port", "", "true"], 2, "vorn-i2c: --port needs a port name (COMn or a device path)"),
    (["--frobnicate", "true"], 2, "vorn-i2c: unknown option '--frobnicate'"),
    (["--wait", "-1", "true"], 2, "vorn-i2c: --wait needs a number of seconds, 0 to 86400, not '-1'"),
    (["--wait=1e9", "true"], 2, "vorn-i2c: --wait needs a number of seconds, 0 to 86400, not '1e9'"),
    (["--window", "0", "true"], 2, "vorn-i2c: --window needs a number of commands, 1 to 64, not '0'"),
    (["--window"], 2, "vorn-i2c: --window needs a number of commands, 1 to 64, not ''"),
    (["/nonexistent/program"], 127, "vorn-i2c: /nonexistent/program: No such file or directory"),
    (["/dev/null"], 126, "vorn-i2c: /dev/null: Permission denied"),
], ids=["no_command", "bad_bus", "bus_without_value", "empty_port", "unknown_option",
        "negative_wait", "wait_not_a_plain_number", "window_zero", "window_without_value",
        "missing_command", "not_runnable"])
def test_refused_lines_and_commands_that_cannot_run(board, argv, status, error):
    result = board.run(*argv)
    assert (result.returncode, result.stderr.splitlines()[0]) == (status, error)


def test_help_names_every_option(board):
    result = board.run("--help")
    assert result.returncode == 0
    for option in ("--port NAME", "--bus N", "--wait SECONDS", "--window N", "-v, --verbose",
                   "-h, --help", "-V, --version"):
        assert option in result.stdout
    assert max(map(len, result.stdout.splitlines())) <= 80


@pytest.mark.parametrize("option", ["-V", "--version"])
def test_version_in_both_forms(board, option):
    result = board.run(option)
    assert result.returncode == 0
    assert re.fullmatch(r"vorn-i2c \d+(\.\d+)+\n", result.stdout), result.stdout


def test_a_bad_vorn_window_is_a_usage_error_and_window_reaches_the_command(board):
    refused = board.run("true", env=dict(board.env, VORN_WINDOW="many"))
    assert (refused.returncode, refused.stderr) == (
        2, "vorn-i2c: VORN_WINDOW needs a number of commands, 1 to 64, not 'many'\n"
           "Usage: vorn-i2c [--port NAME] [--bus N] [--wait SECONDS] [--window N] [-v]\n"
           "                COMMAND [ARG...]\n")
    # --window stands for a bad variable and is handed on in its place.
    shown = board.run("--window", "8", "/bin/sh", "-c", "echo $VORN_WINDOW",
                      env=dict(board.env, VORN_WINDOW="many"))
    assert (shown.returncode, shown.stdout) == (0, "8\n"), shown.stderr
    # A register told apart from the erased rest, read once the EEPROM's write cycle is over.
    assert board.run("i2cset", "-y", "0", "0x50", "0x10", "0xa5").returncode == 0
    deadline = time.monotonic() + 10
    while board.run("i2cget", "-y", "0", "0x50", "0x10").stdout != "0xa5\n":
        assert time.monotonic() < deadline, "the EEPROM never took the byte"
    # With commands in flight: i2cdump's byte mode (a read byte data a register) and its I2C
    # blocks (sequential reads).
    for mode in ("b", "i"):
        lockstep = board.run("i2cdump", "-y", "0", "0x50", mode)
        windowed = board.run("--window", "8", "i2cdump", "-y", "0", "0x50", mode)
        assert "10: a5 ff" in lockstep.stdout, lockstep.stdout + lockstep.stderr
        assert (windowed.returncode, windowed.stdout) == (0, lockstep.stdout), windowed.stderr


def hold_the_board(board):
    holder = subprocess.Popen(
        [VORN_I2C, "/usr/bin/python3", "-c",
         "import smbus2, sys; b = smbus2.SMBus(0); print('held', flush=True); sys.stdin.read()"],
        env=board.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "held\n"
    return holder


def test_wait_takes_the_board_once_its_holder_lets_go(board):
    holder = hold_the_board(board)
    release = threading.Timer(0.5, lambda: holder.communicate("", timeout=30))
    started = time.monotonic()
    release.start()
    try:
        got = board.run("--wait", "30", "i2cget", "-y", "0", "0x68", "0x08")
    finally:
        release.join()
    assert (got.returncode, got.stdout) == (0, "0x00\n"), got.stderr
    assert time.monotonic() - started >= 0.4


def test_a_wait_that_runs_out_fails_the_open_as_busy(board):
    holder = hold_the_board(board)
    try:
        started = time.monotonic()
        got = board.run("--wait=0.3", "i2cget", "-y", "0", "0x68", "0x08")
        assert time.monotonic() - started >= 0.3
    finally:
        holder.communicate("", timeout=30)
    assert got.returncode == 1
    assert f"held by python3 (process {holder.pid})" in got.stderr
