"""vorn-i2cd in the VM, as root, on Debian's kernel with CUSE (pytest runs inside the VM): the
clients of a kernel bus on its node (vm_reference.py compares it with i2c-stub's bus): static
busybox, a shell's descriptor and its children, writev, 20 writers and a holder, a forked and
exec'd child, users in and out of the group, bad pointers, the other front ends' hint, an unplug
and a replug, SIGTERM during a read. The job's environment names the programs (VORN_SIM,
VORN_I2CD, VORN_CLI); i2c-stub has a chip at 0x50 (/dev/i2c-0)."""

import ctypes
import errno
import fcntl
import grp
import os
import re
import signal
import stat
import struct
import subprocess
import sys
import time
from pathlib import Path

import pytest

SIM = os.environ.get("VORN_SIM", "vorn-sim")
I2CD = os.environ.get("VORN_I2CD", "vorn-i2cd")
CLI = os.environ.get("VORN_CLI", "vorn-cli")
RUN = Path("/run/vorn-i2cd-cases")
LOCKS = RUN / "locks"
BOARD = RUN / "board"
SIM_LOG = RUN / "sim.log"

I2C_SLAVE = 0x0703
I2C_FUNCS = 0x0705
I2C_RDWR = 0x0707
I2C_SMBUS = 0x0720
I2C_M_RD = 0x0001
RTC = 0x68
RAM = 0x08

ENV = dict(os.environ, VORN_LOCK_DIR=str(LOCKS))


class Sim:
    """vorn-sim behind the link BOARD, logging to SIM_LOG."""

    def __init__(self, *extra, link=BOARD, log=SIM_LOG):
        self.link, self.log_file = link, log
        log.unlink(missing_ok=True)
        self.process = subprocess.Popen(
            [SIM, "--link", str(link), "--log", str(log), *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.pty = self.process.stdout.readline().strip()
        assert self.pty.startswith("/dev/pts/"), self.pty

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)

    def log(self):
        return self.log_file.read_text() if self.log_file.exists() else ""


class Daemon:
    """vorn-i2cd on BOARD; node is its /dev/i2c-N once it said so."""

    def __init__(self, *extra, port=None, env=ENV, preexec=None, wait=True):
        self.process = subprocess.Popen(
            [I2CD, "--port", str(port or BOARD), *extra],
            stderr=subprocess.PIPE, text=True, env=env, preexec_fn=preexec)
        self.lines = []
        self.node = None
        self.bus = None
        if wait:
            line = self.process.stderr.readline()
            self.lines.append(line)
            match = re.match(r"vorn-i2cd: (/dev/i2c-(\d+)) is the board on (.*) \((.*)\)\n$", line)
            assert match, f"no ready line: {line!r}"
            self.node, self.bus = match.group(1), int(match.group(2))

    def readline(self):
        line = self.process.stderr.readline()
        self.lines.append(line)
        return line

    def end(self, sig=signal.SIGTERM, limit=20):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        status = self.process.wait(limit)
        self.lines += self.process.stderr.readlines()
        return status


def run(*argv, user=None, **kwargs):
    prefix = []
    if user is not None:
        prefix = ["setpriv", "--reuid", "65534", "--regid", "65534"]
        prefix += ["--groups", str(user)] if user != "" else ["--clear-groups"]
    return subprocess.run([*prefix, *argv], capture_output=True, text=True, timeout=60, env=ENV,
                          **kwargs)


def rdwr(fd, messages):
    """messages: (addr, flags, bytes or length); the read buffers afterwards."""
    class Msg(ctypes.Structure):
        _fields_ = [("addr", ctypes.c_uint16), ("flags", ctypes.c_uint16),
                    ("len", ctypes.c_uint16), ("buf", ctypes.c_void_p)]

    class Rdwr(ctypes.Structure):
        _fields_ = [("msgs", ctypes.POINTER(Msg)), ("nmsgs", ctypes.c_uint32)]

    array = (Msg * len(messages))()
    buffers = []
    for i, (addr, flags, data) in enumerate(messages):
        buffer = ctypes.create_string_buffer(data if isinstance(data, bytes) else b"\0" * data,
                                             len(data) if isinstance(data, bytes) else data)
        buffers.append(buffer)
        array[i] = Msg(addr, flags, len(buffer), ctypes.cast(buffer, ctypes.c_void_p))
    transfer = Rdwr(array, len(messages))
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.ioctl(fd, I2C_RDWR, ctypes.byref(transfer)) < 0:
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()))
    return [bytes(buffer) for (addr, flags, data), buffer in zip(messages, buffers)
            if flags & I2C_M_RD]


def write_reg(fd, reg, value):
    rdwr(fd, [(RTC, 0, bytes([reg, value]))])


def read_reg(fd, reg):
    return rdwr(fd, [(RTC, 0, bytes([reg])), (RTC, I2C_M_RD, 1)])[0][0]


@pytest.fixture(scope="module")
def sim():
    RUN.mkdir(parents=True, exist_ok=True)
    LOCKS.mkdir(exist_ok=True)
    board = Sim()
    yield board
    board.stop()


@pytest.fixture(scope="module")
def daemon(sim):
    served = Daemon("--group", "i2c")
    yield served
    assert served.end() == 0, served.lines


@pytest.fixture
def own_pair():
    """A board and a daemon of the test's own, for the tests that unplug or end them."""
    RUN.mkdir(parents=True, exist_ok=True)
    LOCKS.mkdir(exist_ok=True)
    link = RUN / "own-board"
    board = Sim(link=link, log=RUN / "own-sim.log")
    served = Daemon(port=link)
    yield board, served
    if served.process.poll() is None:
        served.end()
    if board.process.poll() is None:
        board.stop()


def test_ready_line_and_node(sim, daemon):
    # i2c-stub's bus is i2c-0: the daemon takes the lowest number after it.
    assert daemon.bus == 1, daemon.lines
    assert daemon.lines[0] == f"vorn-i2cd: /dev/i2c-1 is the board on {BOARD} (VORN 2-Wire Sim 1.0)\n"
    info = os.stat(daemon.node)
    assert stat.S_ISCHR(info.st_mode), oct(info.st_mode)
    assert stat.S_IMODE(info.st_mode) == 0o660, oct(info.st_mode)
    assert (info.st_uid, info.st_gid) == (0, grp.getgrnam("i2c").gr_gid), info
    assert daemon.node in os.listdir("/dev") or "i2c-1" in os.listdir("/dev")


def test_i2c_tools(sim, daemon):
    n = str(daemon.bus)
    assert run("i2cset", "-y", n, "0x68", "0x10", "0x5a").returncode == 0
    got = run("i2cget", "-y", n, "0x68", "0x10")
    assert (got.returncode, got.stdout) == (0, "0x5a\n"), got
    got = run("i2ctransfer", "-y", n, "w1@0x68", "0x10", "r2")
    assert (got.returncode, got.stdout) == (0, "0x5a 0x00\n"), got
    got = run("i2cdetect", "-y", n)
    found = re.findall(r" (\d\d)(?= |$)", "\n".join(line[3:] for line in got.stdout.splitlines()[1:]))
    assert got.returncode == 0 and found == ["48", "50", "68"], got.stdout
    got = run("i2cget", "-y", n, "0x51", "0x00")
    assert got.returncode != 0 and "Read failed" in got.stderr, got


def test_smbus2_client(sim, daemon):
    script = f"""
import smbus2
with smbus2.SMBus({daemon.bus}) as bus:
    bus.write_i2c_block_data(0x68, 0x20, [1, 2, 3, 4])
    print(bus.read_i2c_block_data(0x68, 0x20, 4), bus.read_byte_data(0x68, 0x21),
          hex(bus.read_word_data(0x68, 0x22)))
    write = smbus2.i2c_msg.write(0x68, [0x20])
    read = smbus2.i2c_msg.read(0x68, 2)
    bus.i2c_rdwr(write, read)
    print(list(read))
    try:
        bus.read_byte(0x51)
    except OSError as error:
        print(error.errno)
"""
    got = run(sys.executable, "-c", script)
    assert got.returncode == 0, got
    assert got.stdout == f"[1, 2, 3, 4] 2 0x403\n[1, 2]\n{errno.ENXIO}\n", got.stdout


def test_static_busybox(sim, daemon):
    linked = run("ldd", "/bin/busybox")
    assert "not a dynamic executable" in linked.stdout + linked.stderr, linked
    assert run("i2cset", "-y", str(daemon.bus), "0x68", "0x11", "0xa7").returncode == 0
    got = run("/bin/busybox", "i2cget", "-y", str(daemon.bus), "0x68", "0x11")
    assert (got.returncode, got.stdout) == (0, "0xa7\n"), got


def test_shell_descriptor_and_children(sim, daemon):
    # The shell holds the bus on descriptor 3; a child uses that descriptor, another opens its
    # own, both while the shell keeps it.
    child = (f"import fcntl, os; fcntl.ioctl(3, {I2C_SLAVE}, {RTC}); os.write(3, bytes([0x12, 0x3c]));"
             " os.write(3, bytes([0x12])); print(os.read(3, 1).hex())")
    script = (f"exec 3<>{daemon.node} || exit 9\n"
              f"{sys.executable} -c '{child}'\n"
              f"i2cget -y {daemon.bus} 0x68 0x12\n"
              "exec 3>&-\n")
    got = run("bash", "-c", script)
    assert (got.returncode, got.stdout) == (0, "3c\n0x3c\n"), got


def test_writev_is_one_message(sim, daemon):
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        fcntl.ioctl(fd, I2C_SLAVE, RTC)
        assert os.writev(fd, [bytes([0x13]), bytes([0x61, 0x62])]) == 3
        os.write(fd, bytes([0x13]))
        assert os.read(fd, 2) == b"ab"
    finally:
        os.close(fd)


def test_read_and_write_are_one_message_each(sim, daemon):
    # At most 8192 bytes, as the kernel's i2c-dev cuts them, and CUSE does not split them.
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        fcntl.ioctl(fd, I2C_SLAVE, RTC)
        starts = sim.log().count("cmd a0 ")
        assert os.write(fd, bytes([0x30]) + bytes(9000)) == 8192
        assert len(os.read(fd, 9000)) == 8192
        assert sim.log().count("cmd a0 ") == starts + 2
    finally:
        os.close(fd)


def test_twenty_writers_and_a_holder(sim, daemon):
    # Each writer owns a register and checks every value it wrote through the device's shared
    # pointer: a transfer of another process cut into its own would show at once.
    holder = subprocess.Popen([sys.executable, "-c",
                               f"import os, time; fd = os.open('{daemon.node}', os.O_RDWR); "
                               "print('held', flush=True); time.sleep(60)"],
                              stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline() == "held\n"
    writer = f"""
import os, sys
sys.path.insert(0, {str(Path(__file__).resolve().parent)!r})
from vm_i2cd import read_reg, write_reg
i = int(sys.argv[1])
fd = os.open({daemon.node!r}, os.O_RDWR)
for k in range(25):
    value = (i * 37 + k) & 0xFF
    write_reg(fd, 0x10 + i, value)
    got = read_reg(fd, 0x10 + i)
    if got != value:
        sys.exit(f"writer {{i}}: wrote {{value}}, read {{got}}")
print(i)
"""
    writers = [subprocess.Popen([sys.executable, "-c", writer, str(i)], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True) for i in range(20)]
    outcomes = [(w.wait(120), w.stdout.read(), w.stderr.read()) for w in writers]
    holder.kill()
    holder.wait()
    for i, (status, out, err) in enumerate(outcomes):
        assert (status, out) == (0, f"{i}\n"), (i, status, err)
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        for i in range(20):
            assert read_reg(fd, 0x10 + i) == (i * 37 + 24) & 0xFF, i
    finally:
        os.close(fd)


def test_forked_and_execed_child(sim, daemon):
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        fcntl.ioctl(fd, I2C_SLAVE, RTC)
        os.write(fd, bytes([0x14, 0x44]))
        pid = os.fork()
        if pid == 0:
            # The same open, in the child: then an exec'd program on the inherited descriptor.
            try:
                os.write(fd, bytes([0x14]))
                ok = os.read(fd, 1) == b"\x44"
                os.dup2(fd, 5)
                os.execvp(sys.executable, [sys.executable, "-c",
                          "import os, sys; os.write(5, bytes([0x14])); "
                          "sys.exit(0 if os.read(5, 1) == b'\\x44' else 3)"] if ok else ["false"])
            finally:
                os._exit(4)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0, status
        os.write(fd, bytes([0x14]))
        assert os.read(fd, 1) == b"\x44"
    finally:
        os.close(fd)


def test_users_in_the_group_and_not(sim, daemon):
    member = run("i2cget", "-y", str(daemon.bus), "0x68", "0x14", user=grp.getgrnam("i2c").gr_gid)
    assert (member.returncode, member.stdout) == (0, "0x44\n"), member
    stranger = run("i2cget", "-y", str(daemon.bus), "0x68", "0x14", user="")
    assert stranger.returncode != 0 and "Permission denied" in stranger.stderr, stranger


def test_bad_pointers_are_efault(sim, daemon):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        for request, arg in ((I2C_RDWR, 16), (I2C_SMBUS, 16), (I2C_FUNCS, 16)):
            ctypes.set_errno(0)
            assert libc.ioctl(fd, request, ctypes.c_void_p(arg)) == -1, request
            assert ctypes.get_errno() == errno.EFAULT, (request, ctypes.get_errno())
        funcs = ctypes.c_ulong(0)
        assert libc.ioctl(fd, I2C_FUNCS, ctypes.byref(funcs)) == 0
        assert funcs.value & 0x1 and funcs.value & 0x0EFF0000, hex(funcs.value)
    finally:
        os.close(fd)


def test_another_front_end_names_the_node(sim, daemon):
    got = run(CLI, "--port", str(BOARD), "scan")
    assert got.returncode != 0
    assert f"held by vorn-i2cd: use {daemon.node}" in got.stderr, got.stderr


def test_taken_numbers_and_no_cuse_for_us(sim, daemon):
    got = run(I2CD, "--bus", "0")
    assert got.returncode == 1 and "/dev/i2c-0 is taken by the kernel's I2C adapter i2c-0" in got.stderr, got
    got = run(I2CD, "--bus", str(daemon.bus))
    assert got.returncode == 1 and "a CUSE device (another vorn-i2cd?)" in got.stderr, got
    got = run(I2CD, user="")
    assert got.returncode == 3, got
    assert got.stderr.count("\n") == 1 and "vorn-i2c COMMAND" in got.stderr, got.stderr


def test_unplugged_and_plugged_again(own_pair):
    sim, daemon = own_pair
    fd = os.open(daemon.node, os.O_RDWR)
    try:
        fcntl.ioctl(fd, I2C_SLAVE, RTC)
        os.write(fd, bytes([0x15, 0x99]))
        sim.stop()
        started = time.monotonic()
        try:
            os.write(fd, bytes([0x15]))
            raise AssertionError("a write to a gone board succeeded")
        except OSError as error:
            assert error.errno == errno.EIO, error
        assert "is gone" in daemon.readline()
        got = run("i2cget", "-y", str(daemon.bus), "0x68", "0x15")
        assert got.returncode != 0, got
        assert time.monotonic() - started < 5
        assert os.path.exists(daemon.node)
        again = Sim(link=sim.link, log=sim.log_file)
        try:
            assert f"is back on {sim.link}" in daemon.readline()
            # The descriptor opened before carries on with its address.
            os.write(fd, bytes([0x15, 0x98]))
            os.write(fd, bytes([0x15]))
            assert os.read(fd, 1) == b"\x98"
        finally:
            daemon.end()
            again.stop()
    finally:
        os.close(fd)


def test_sigterm_during_a_read(own_pair):
    sim, daemon = own_pair
    reader = subprocess.Popen([sys.executable, "-c",
                               f"import fcntl, os\nfd = os.open('{daemon.node}', os.O_RDWR)\n"
                               f"fcntl.ioctl(fd, {I2C_SLAVE}, {RTC})\nprint('reading', flush=True)\n"
                               "while True:\n    os.read(fd, 8192)\n"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert reader.stdout.readline() == "reading\n"
    time.sleep(0.5)
    assert daemon.end() == 0, daemon.lines
    reader.wait(20)
    assert not os.path.exists(daemon.node)
    log = sim.log()
    assert "stop-while-sending" not in log, log[-2000:]
    commands = re.findall(r"cmd (a[0-4]) (\w\w)", log)
    last_stop = max(i for i, (code, _) in enumerate(commands) if code == "a3")
    assert commands[last_stop - 1] == ("a2", "00"), commands[last_stop - 3:last_stop + 1]
    assert "dtr-drop" in log.split("cmd")[-1] or "close" in log.split("cmd")[-1], log[-500:]
    assert not any(LOCKS.glob(f"vorn-i2cd.{daemon.process.pid}")), list(LOCKS.iterdir())
    assert not (LOCKS / ("LCK.." + os.path.realpath(sim.link)[5:].replace("/", "_"))).exists()
    # The board is free for the next program.
    got = run(CLI, "--port", str(sim.link), "get", "-y", "0x68", "0x15")
    assert got.returncode == 0, got
