"""What happens to the board around a process's own life: exec gives it back, posix_spawn and a
failed exec leave things as the kernel would, a statically linked command is warned about, and a
board that stops answering ends a tool's scan in a few exchanges."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import Board


def run_python(board, script):
    result = board.run("/usr/bin/python3", "-c", "import errno, json, os\nfrom smbus2 import SMBus\n"
                       + script)
    return result


def test_exec_gives_the_board_back_before_the_new_program_starts(board):
    # The new program holds no port, so no lock may name it: a program it starts gets the board.
    result = run_python(board, """
bus = SMBus(0)
bus.read_byte_data(0x68, 0x08)
os.execv("/bin/sh", ["sh", "-c", 'ls "$VORN_LOCK_DIR"; i2cget -y 0 0x68 0x08'])
""")
    assert (result.returncode, result.stdout, result.stderr) == (0, "0x00\n", "")
    assert board.released().count("close") == 2, "the board given back at the exec, and by i2cget"


def test_a_failed_exec_leaves_the_bus_closed(board):
    result = run_python(board, """
bus = SMBus(0)
out = {}
try:
    os.execv("/nonexistent/program", ["program"])
except OSError as error:
    out["exec"] = errno.errorcode[error.errno]
try:
    bus.read_byte_data(0x68, 0x08)
except OSError as error:
    out["after"] = errno.errorcode[error.errno]
with SMBus(0) as again:
    out["opened again"] = again.read_byte_data(0x68, 0x08)
print(json.dumps(out))
""")
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout) == {"exec": "ENOENT", "after": "ENODEV", "opened again": 0}


def test_posix_spawn_leaves_the_board_with_the_parent(board):
    # The parent keeps its port; the child never had it, and is told who holds the board.
    result = run_python(board, """
bus = SMBus(0)
pid = os.posix_spawn("/usr/sbin/i2cget", ["i2cget", "-y", "0", "0x68", "0x08"], os.environ)
_, status = os.waitpid(pid, 0)
print(json.dumps({"child": os.waitstatus_to_exitcode(status), "parent": bus.read_byte_data(0x68, 0x08),
                  "pid": os.getpid()}))
""")
    assert result.returncode == 0, result.stderr
    got = json.loads(result.stdout)
    assert (got["child"], got["parent"]) == (1, 0)
    assert f"vorn-i2c: /dev/i2c-0: held by python3 (process {got['pid']})" in result.stderr


def busybox_is_static():
    busybox = shutil.which("busybox")
    if busybox is None:
        return False
    ldd = subprocess.run(["ldd", busybox], capture_output=True, text=True)
    return "not a dynamic executable" in ldd.stdout + ldd.stderr


@pytest.mark.skipif(not busybox_is_static(), reason="busybox-static is not installed")
def test_a_statically_linked_program_is_warned_about_before_it_starts(board):
    result = board.run("busybox", "i2cget", "-y", "0", "0x68", "0x08")
    assert result.stderr.splitlines()[0] == (
        "vorn-i2c: busybox is statically linked: vorn-i2c cannot reach it (see vorn-i2cd)")
    assert result.returncode != 0, "it sees the machine's buses, where there is no i2c-0"
    assert board.commands() == []
    dynamic = board.run("i2cget", "-y", "0", "0x68", "0x08")
    assert "statically linked" not in dynamic.stderr


def test_a_board_that_stops_answering_ends_a_scan_in_a_few_exchanges(tmp_path):
    silent = Board(tmp_path, args=("--fault", "no-reply"))
    try:
        result = silent.run("i2cdetect", "-y", "0")
        assert result.returncode == 0, result.stderr
        cells = " ".join(result.stdout.splitlines()[1:]).split()
        assert {cell for cell in cells if not cell.endswith(":")} == {"--"}
        # Four exchanges without a byte, and nothing after them.
        assert len(silent.commands()) <= 6, silent.commands()
        probe = silent.run("/usr/bin/python3", "-c", """
import errno
from smbus2 import SMBus
bus = SMBus(0)
for _ in range(4):
    try:
        bus.read_byte_data(0x68, 0x08)
    except OSError as error:
        print(errno.errorcode[error.errno])
""")
        assert probe.stdout.split()[0] == "ETIMEDOUT" and probe.stdout.split()[-1] == "EIO"
    finally:
        silent.stop()
