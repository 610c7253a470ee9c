"""i2c-tools through vorn-i2c: the grids, values and error exits that i2c-tools prints for the
simulated devices, and the bytes that reached the board."""

import os
import subprocess

GRID = """\
     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f
00:                         -- -- -- -- -- -- -- -- 
10: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- 
20: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- 
30: -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- 
40: -- -- -- -- -- -- -- -- 48 -- -- -- -- -- -- -- 
50: 50 -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- 
60: -- -- -- -- -- -- -- -- 68 -- -- -- -- -- -- -- 
70: -- -- -- -- -- -- -- --                         
"""


def test_i2cdetect_prints_the_grid_of_the_devices_there(board):
    result = board.run("i2cdetect", "-y", "0")
    assert (result.returncode, result.stdout, result.stderr) == (0, GRID, "")
    wire = board.wire()
    # A quick write for the common addresses, a byte read for the EEPROM ranges, as i2cdetect's
    # automatic mode probes them.
    assert wire.startswith("S W10 P S W12 P")
    assert "S Wa1 R- P" in wire and "S Wd0 P" in wire


def test_i2cdetect_lists_what_the_board_can_do(board):
    result = board.run("i2cdetect", "-F", "0")
    lines = result.stdout.splitlines()
    assert lines[0] == "Functionalities implemented by /dev/i2c-0:"
    assert len(lines) == 16 and all(line.endswith("yes") for line in lines[1:]), lines


def test_i2cset_i2cget_i2cdump_and_i2ctransfer_values_and_bytes(board):
    assert board.run("i2cset", "-y", "0", "0x68", "0x08", "0x5a").returncode == 0
    assert board.wire() == "S Wd0 W08 W5a P"
    assert board.run("i2cset", "-y", "0", "0x68", "0x09", "0x1234", "w").returncode == 0
    assert board.wire() == "S Wd0 W09 W34 W12 P"

    got = board.run("i2cget", "-y", "0", "0x68", "0x08")
    assert (got.returncode, got.stdout) == (0, "0x5a\n")
    assert board.wire() == "S Wd0 W08 S Wd1 R- P"
    assert board.run("i2cget", "-y", "0", "0x68", "0x09", "w").stdout == "0x1234\n"
    board.wire()

    dump = board.run("i2cdump", "-y", "-r", "0x08-0x0b", "0", "0x68", "b")
    assert dump.returncode == 0
    assert dump.stdout.splitlines()[1].split() == ["00:", "5a", "34", "12", "00", "Z4?."]
    board.wire()

    transfer = board.run("i2ctransfer", "-y", "0", "w1@0x68", "0x08", "r3")
    assert (transfer.returncode, transfer.stdout) == (0, "0x5a 0x34 0x12\n")
    assert board.wire() == "S Wd0 W08 S Wd1 R+ R+ R- P"


def test_a_fill_pattern_is_the_same_from_i2ctransfer_and_vorn_cli(board):
    # p seeds i2ctransfer's pseudo-random sequence; vorn-cli's is the same, so that a pattern
    # written by one tool compares with what the other reads. The clock's RAM takes it at once.
    write = ("w9@0x68", "0x08", "0x01p")
    assert board.run("i2ctransfer", "-y", "0", *write).returncode == 0
    by_i2ctransfer = board.wire()
    cli = subprocess.run([os.environ["VORN_CLI"], "transfer", "-y", *write], env=board.env,
                         capture_output=True, text=True, timeout=60)
    assert cli.returncode == 0, cli.stderr
    assert board.wire() == by_i2ctransfer
    assert by_i2ctransfer.startswith("S Wd0 W08 W01 W4e Wc4 Wd9 W9f")

    read = ("w1@0x68", "0x08", "r8")
    by_cli = subprocess.run([os.environ["VORN_CLI"], "transfer", "-y", *read], env=board.env,
                            capture_output=True, text=True, timeout=60)
    assert by_cli.stdout == board.run("i2ctransfer", "-y", "0", *read).stdout
    assert by_cli.stdout == "0x01 0x4e 0xc4 0xd9 0x9f 0x23 0x8a 0x3d\n"


def test_verbose_output_is_the_same_from_i2ctransfer_and_vorn_cli(board):
    # Every message after the transfer, on standard output: writes, reads with their bytes, and
    # a write of the address alone.
    messages = ("w1@0x68", "0x08", "r3", "w0@0x50")
    by_i2ctransfer = board.run("i2ctransfer", "-y", "-v", "0", *messages)
    by_cli = subprocess.run([os.environ["VORN_CLI"], "transfer", "-y", "-v", *messages],
                            env=board.env, capture_output=True, text=True, timeout=60)
    assert (by_cli.returncode, by_cli.stderr) == (0, "")
    assert by_cli.stdout == by_i2ctransfer.stdout
    assert by_cli.stdout.startswith("msg 0: addr 0x68, write, len 1, buf 0x08\n"
                                    "msg 1: addr 0x68, read, len 3, buf ")
    assert by_cli.stdout.endswith("msg 2: addr 0x50, write, len 0\n")


def test_errors_exit_as_on_a_real_bus(board):
    read = board.run("i2cget", "-y", "0", "0x51", "0x00")
    assert (read.returncode, read.stderr) == (2, "Error: Read failed\n")
    transfer = board.run("i2ctransfer", "-y", "0", "w1@0x51", "0x00")
    assert transfer.returncode == 1
    assert transfer.stderr == "Error: Sending messages failed: No such device or address\n"
    assert board.wire() == "S Wa2 P S Wa2 P"  # the register's address byte, i2ctransfer's


def test_a_program_that_exits_with_the_bus_open_gives_the_board_back(board):
    # i2cdump -r ends with exit() and no close.
    assert board.run("i2cdump", "-y", "-r", "0x08-0x09", "0", "0x68", "b").returncode == 0
    board.wire()
    assert list(board.locks.iterdir()) == []
    assert board.run("i2cget", "-y", "0", "0x68", "0x08").returncode == 0


def test_without_a_board_the_bus_is_missing_and_the_reasons_come_once(board):
    env = dict(board.env, VORN_COM1=str(board.locks / "no-com1"))
    result = board.run("i2cget", "-y", "0", "0x68", "0x08", env=env)
    assert result.returncode == 1
    errors = result.stderr.splitlines()
    assert errors.count("vorn-i2c: /dev/i2c-0: no adapter found") == 1, errors
    assert errors[-1] == ("Error: Could not open file `/dev/i2c-0' or `/dev/i2c/0': "
                          "No such file or directory")
    assert board.commands() == []


def test_a_second_process_is_told_the_board_is_busy(board):
    holder = subprocess.Popen(
        [os.environ["VORN_I2C"], "/usr/bin/python3", "-c",
         "import smbus2, sys; b = smbus2.SMBus(0); print('held', flush=True); sys.stdin.read()"],
        env=board.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        result = board.run("i2cget", "-y", "0", "0x68", "0x08")
        assert result.returncode == 1
        assert result.stderr == (f"vorn-i2c: /dev/i2c-0: held by python3 (process {holder.pid})\n"
                                 "Error: Could not open file `/dev/i2c-0': "
                                 "Device or resource busy\n")
    finally:
        holder.communicate("", timeout=30)
    assert board.run("i2cget", "-y", "0", "0x68", "0x08").returncode == 0
