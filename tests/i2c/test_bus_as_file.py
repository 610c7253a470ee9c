"""The bus as the tools see the file: bash, Python's os module, ls, i2cdetect -l, ddcutil, and C
programs (plain and built with AddressSanitizer) through every call that reads, writes, stats or
lists it, with the kernel's answers and errors."""

import json
import os
import shutil
import subprocess

import pytest

from sim_process import LOG_WAIT

EDGE = os.environ.get("VORN_EDGE_CLIENT")
ASAN_EDGE = os.environ.get("VORN_ASAN_EDGE_CLIENT")
ASAN_C = os.environ.get("VORN_ASAN_C_CLIENT")

EDGE_LINES = [
    "bad pointers: read EFAULT, write EFAULT, funcs EFAULT, rdwr EFAULT, messages EFAULT, "
    "smbus EFAULT, readv EFAULT, iovec EFAULT, stat EFAULT",
    "vectored: writev 3, readv 3: 5a 6b 00",
    "positioned: lseek -1 ESPIPE, pread 1, pwrite 1",
    "stdio: fileno a descriptor of its own, fflush 0, fread 1: 5a, fseek ESPIPE",
    "node: stat character device 89:0, fstat character device",
    "compat stat: character device",
    "scandir /dev: i2c-0",
    "the library's descriptor, high: close EBADF; after dup2 onto it: read 1, close ok",
]


def monitor_edid():
    """An EDID 1.3 block of a 1920x1080 monitor named VORN SIM, its checksum right."""
    edid = bytearray(128)
    edid[0:8] = bytes([0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0])
    edid[8:10] = ((22 << 10) | (18 << 5) | 14).to_bytes(2, "big")  # "VRN"
    edid[10:20] = bytes([0x01, 0x2A, 0xD2, 0x04, 0, 0, 1, 36, 1, 3])
    edid[20:25] = bytes([0x80, 52, 29, 120, 0x2A])
    edid[25:35] = bytes([0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54])
    edid[38:54] = bytes([1]) * 16
    edid[54:72] = bytes([0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00,
                         0x09, 0x25, 0x21, 0x00, 0x00, 0x1E])
    edid[72:90] = bytes([0, 0, 0, 0xFC, 0]) + b"VORN SIM\n    "
    edid[90:108] = bytes([0, 0, 0, 0x10, 0]) + bytes(13)
    edid[108:126] = bytes([0, 0, 0, 0x10, 0]) + bytes(13)
    edid[127] = (-sum(edid[:127])) & 0xFF
    return bytes(edid)


def machine_has_i2c():
    return any(name.startswith("i2c-") for name in os.listdir("/dev"))


def test_bash_sees_a_character_device_and_lists_it(board):
    script = """
exec 3<>/dev/i2c-0 || exit 9
[ -c /dev/i2c-0 ] && echo "-c yes"
[ -e /dev/i2c/0 ] || echo "hidden name missing"
ls -l /dev/i2c-0 | cut -c1-10
echo /dev/i2c-*
ls -l /dev | awk '$NF == "i2c-0" { print $1, $5, $6 }'
exec 3>&-
"""
    result = board.run("bash", "-c", script)
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == ["-c yes", "hidden name missing", "crw-rw----",
                                          "/dev/i2c-0", "crw-rw---- 89, 0"]


def test_bash_gets_the_board_back_after_moving_the_library_out_of_its_way(board):
    # The shell's dup2 onto the library's descriptor (the port) must not take its place: the
    # close gives the board back, so that the next program gets it.
    script = """
exec 3<>/dev/i2c-0 || exit 9
port=$(ls -l /proc/$$/fd | awk '/\\/dev\\/pts\\// { print $9 }' | head -1)
[ -n "$port" ] && [ "$port" -ge 100 ] || { echo "port at ${port:-none}"; exit 8; }
eval "exec $port</dev/null"
exec 3>&-
i2cget -y 0 0x68 0x08
"""
    result = board.run("bash", "-c", script)
    assert (result.returncode, result.stdout, result.stderr) == (0, "0x00\n", "")


def test_a_shells_redirection_of_its_output_fails_loudly(board):
    # The shell's printf writes through the C library's stream on standard output, which no
    # preload library sees: it fails, where it once wrote nothing and said success.
    result = board.run("bash", "-c", 'printf "\\x08" > /dev/i2c-0')
    assert result.returncode != 0
    assert "Bad file descriptor" in result.stderr


def test_python_os_calls_give_what_the_kernel_gives(board):
    script = """
import errno, fcntl, json, os
out = {}
fd = os.open("/dev/i2c-0", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x68)
out["writev"] = os.writev(fd, [b"\\x08\\x5a\\x6b", b""])
os.write(fd, b"\\x08")
out["readv"] = os.readv(fd, [bytearray(1), bytearray(1)])
os.write(fd, b"\\x08")
out["pread"] = list(os.pread(fd, 2, 7))
try:
    os.lseek(fd, 0, os.SEEK_SET)
except OSError as error:
    out["lseek"] = errno.errorcode[error.errno]
try:
    open("/dev/i2c-0", "rb+")
except OSError as error:
    out["buffered open"] = type(error).__name__
status = os.stat("/dev/i2c-0")
out["stat"] = [oct(status.st_mode), os.major(status.st_rdev), os.minor(status.st_rdev)]
out["fstat is the same"] = os.fstat(fd).st_ino == status.st_ino
out["flags"] = fcntl.fcntl(fd, fcntl.F_GETFL) & 3 == os.O_RDWR
out["access"] = [os.access("/dev/i2c-0", os.R_OK | os.W_OK), os.access("/dev/i2c-0", os.X_OK),
                 os.access("/dev/i2c/0", os.F_OK)]
out["listed"] = [name for name in os.listdir("/dev") if name.startswith("i2c")]
out["sysfs listed"] = ["i2c-0" in os.listdir(folder)
                       for folder in ("/sys/class/i2c-dev", "/sys/bus/i2c/devices")]
out["sysfs names"] = [open(f"{folder}/i2c-0/name").read()
                      for folder in ("/sys/class/i2c-dev", "/sys/bus/i2c/devices")]
os.close(fd)
print(json.dumps(out))
"""
    result = board.run("/usr/bin/python3", "-c", script)
    assert result.returncode == 0, result.stderr
    got = json.loads(result.stdout)
    assert got == {
        "writev": 3, "readv": 2, "pread": [0x5A, 0x6B], "lseek": "ESPIPE",
        "buffered open": "UnsupportedOperation",  # not seekable, as on the kernel's i2c-dev
        "stat": ["0o20660", 89, 0], "fstat is the same": True, "flags": True,
        "access": [True, False, False], "listed": ["i2c-0"], "sysfs listed": [True, True],
        "sysfs names": ["VORN 2-Wire board\n"] * 2,
    }
    # A segment is a message of its own, as the kernel loops over a driver's read and write.
    wire = [t.strip() for t in board.wire().split(" P") if t.strip()]
    assert wire[:4] == ["S Wd0 W08 W5a W6b", "S Wd0 W08", "S Wd1 R-", "S Wd1 R-"]


def test_i2cdetect_lists_the_bus(board):
    result = board.run("i2cdetect", "-l")
    assert result.returncode == 0
    assert "i2c-0\ti2c       \tVORN 2-Wire board" in result.stdout, result.stdout


@pytest.mark.skipif(shutil.which("ddcutil") is None, reason="ddcutil is not installed")
@pytest.mark.skipif(machine_has_i2c(), reason="ddcutil would reach this machine's own buses")
def test_ddcutil_reads_the_monitors_edid_from_the_board(board):
    edid = monitor_edid()
    # The EEPROM at 0x50 holds the EDID, written a page at a time, each after its write cycle.
    fill = ("import time\nfrom smbus2 import SMBus, i2c_msg\n"
            f"data = {list(edid)}\n"
            "with SMBus(0) as bus:\n"
            "    for offset in range(0, 128, 8):\n"
            "        for _ in range(100):\n"
            "            try:\n"
            "                bus.i2c_rdwr(i2c_msg.write(0x50, [offset] + data[offset:offset + 8]))\n"
            "                break\n"
            "            except OSError:\n"
            "                time.sleep(0.005)\n"
            "    time.sleep(0.05)\n")
    assert board.run("/usr/bin/python3", "-c", fill).returncode == 0
    board.wire()
    result = board.run("ddcutil", "--bus", "0", "getvcp", "10")
    # The EDID is found; the simulator has no monitor's DDC/CI behind it.
    assert "DDC communication failed for monitor on bus /dev/i2c-0" in result.stdout + result.stderr
    wire = board.wire()
    assert "S Wa0 W00 P S Wa1 R+" in wire, wire
    assert "S W6e" in wire, "the DDC/CI request went to the monitor's address 0x37"


@pytest.mark.skipif(EDGE is None, reason="the edge client was not built")
def test_a_c_program_gets_efault_stdio_stat_and_listings(board):
    result = board.run(EDGE, "0")
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == EDGE_LINES


@pytest.mark.skipif(ASAN_EDGE is None, reason="AddressSanitizer is not available")
def test_a_program_built_with_address_sanitizer_runs_unchanged(board):
    # Its runtime must come first: vorn-i2c puts it there, and the library after it.
    result = board.run(ASAN_EDGE, "0")
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == [line if not line.startswith("compat") else
                                          "compat stat: not in this build" for line in EDGE_LINES]
    if ASAN_C is not None:
        named = board.run(ASAN_C, "0", env=dict(board.env,
                                                LD_PRELOAD=_asan_runtime(ASAN_C)))
        assert (named.returncode, named.stderr) == (0, "")
        assert named.stdout.splitlines()[0].startswith("descriptor: above the standard streams")


def _asan_runtime(program):
    """The AddressSanitizer runtime the program is linked with, by its path."""
    for line in subprocess.run(["ldd", program], capture_output=True, text=True).stdout.split("\n"):
        if "libasan" in line:
            return line.split("=>")[1].split()[0]
    return "libasan.so"


def test_closing_a_range_of_descriptors_leaves_the_librarys_own_alone(board):
    # os.closerange is close_range(2): the bus's descriptor goes, the port stays the library's
    # until the board is given back, and a new open works. The new open waits until the board
    # has seen the close: the terminal merges control changes the board has not read yet, so a
    # search right away could fold the DTR drop into the new holder's set-up, whose line is up.
    script = """
import errno, fcntl, os, sys, time
fd = os.open("/dev/i2c-0", os.O_RDWR)
os.closerange(3, 1 << 20)
try:
    os.read(fd, 1)
except OSError as error:
    print(errno.errorcode[error.errno])
def board_saw_the_close():
    with open(sys.argv[1]) as log:
        return "close" in log.read().splitlines()
limit = time.monotonic() + float(sys.argv[2])
while not board_saw_the_close():
    if time.monotonic() > limit:
        sys.exit("the board never saw the close")
    time.sleep(0.01)
fd = os.open("/dev/i2c-0", os.O_RDWR)
fcntl.ioctl(fd, 0x0703, 0x68)
os.write(fd, b"\\x08")
print(os.read(fd, 1).hex())
"""
    result = board.run("/usr/bin/python3", "-c", script, str(board.log_path), str(LOG_WAIT))
    assert (result.returncode, result.stdout, result.stderr) == (0, "EBADF\n00\n", "")
    lines = board.released()
    assert (lines.count("open"), lines.count("close")) == (2, 2), "given back, then searched again"
    # Given back by the library (DTR down first, then its purge, which the simulator sees only
    # when the purge is not merged into the close), not cut off by the program's close_range.
    given_back = [line for line in lines[: lines.index("close")] if line != "purge"]
    assert given_back[-1] == "dtr-drop", lines
