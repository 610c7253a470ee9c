"""The buses a job in the VM runs the same programs on: the kernel's own (i2c-stub), the board
through vorn-i2c (the preload) and the board as vorn-i2cd's node. Each is started fresh, runs
argv with "{bus}" standing for its bus number, and is stopped again:

    with Preload(chips=(0x50, 0x51)) as target:
        outcome = target.run(["i2cget", "-y", "{bus}", "0x50", "0x00"])

Used inside the VM only: the kernel's bus is the machine's /dev/i2c-N there."""

import os
import re
import signal
import subprocess
import tempfile
from dataclasses import dataclass
from pathlib import Path

RUN_LIMIT = 60  # seconds any one program may take
STUB_NAME = "SMBus stub driver"  # i2c-stub's adapter name in /sys/class/i2c-dev/*/name


@dataclass(frozen=True)
class Outcome:
    status: int
    stdout: str
    stderr: str

    def normalized(self, bus):
        """The outcome with the bus's own number in node names written as N."""
        def scrub(text):
            return re.sub(rf"/dev/i2c([-/]){bus}\b", r"/dev/i2c\1N", text)
        return Outcome(self.status, scrub(self.stdout), scrub(self.stderr))


def kernel_stub_bus():
    """The number of i2c-stub's adapter, or None where it is not loaded."""
    for entry in Path("/sys/class/i2c-dev").glob("i2c-*"):
        if (entry / "name").read_text().strip() == STUB_NAME:
            return int(entry.name.removeprefix("i2c-"))
    return None


def lowest_free_bus():
    bus = 0
    while Path(f"/dev/i2c-{bus}").exists() or Path(f"/sys/class/i2c-dev/i2c-{bus}").exists():
        bus += 1
    return bus


class Target:
    """A bus to run programs on. Subclasses set name, bus, and what they can serve."""

    name = ""
    # Programs that make their own system calls (static busybox) reach this bus.
    serves_static = True

    def __init__(self, env=None):
        self.env = dict(env or os.environ)
        self.env["PATH"] = self.env.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"
        self.bus = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        pass

    def stop(self):
        pass

    def prefix(self):
        """What goes before a program to put it on this bus."""
        return []

    def argv(self, argv):
        return [*self.prefix(), *(word.replace("{bus}", str(self.bus)) for word in argv)]

    def run(self, argv, timeout=RUN_LIMIT):
        done = subprocess.run(self.argv(argv), env=self.env, capture_output=True, text=True,
                              timeout=timeout)
        return Outcome(done.returncode, done.stdout, done.stderr)


class Kernel(Target):
    """i2c-stub's adapter: the reference."""

    name = "kernel"

    def start(self):
        self.bus = kernel_stub_bus()
        if self.bus is None:
            raise RuntimeError("i2c-stub is not loaded: give the VM its chips")


class _Board(Target):
    """vorn-sim with a stub chip at each of chips (7-bit addresses), on a terminal of its own,
    every COMn but COM1 missing and a lock folder of its own."""

    def __init__(self, chips=(), sim=None, env=None):
        super().__init__(env)
        self.chips = chips
        self.sim_program = sim or self.env["VORN_SIM"]
        self.scratch = None
        self.sim = None

    def start(self):
        self.scratch = Path(tempfile.mkdtemp(prefix=f"vorn-{self.name}-"))
        devices = [word for chip in self.chips for word in ("--device", f"stub@{chip * 2:02x}")]
        self.sim = subprocess.Popen([self.sim_program, *(devices or ["--no-devices"])],
                                    stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        pty = self.sim.stdout.readline().strip()
        if not pty.startswith("/dev/"):
            raise RuntimeError(f"vorn-sim printed {pty!r}")
        locks = self.scratch / "locks"
        locks.mkdir()
        self.env.update(VORN_COM1=pty, VORN_LOCK_DIR=str(locks),
                        **{f"VORN_COM{n}": str(self.scratch / f"no-com{n}") for n in (2, 3, 4)})
        self.env.pop("LD_PRELOAD", None)
        self.env.pop("VORN_SYSTEM_ROOT", None)

    def stop(self):
        if self.sim is not None and self.sim.poll() is None:
            self.sim.terminate()
            self.sim.wait(timeout=10)
            self.sim.stdout.close()


class Preload(_Board):
    """The board through vorn-i2c, on the lowest bus number the machine leaves free."""

    name = "preload"
    serves_static = False

    def start(self):
        super().start()
        self.bus = lowest_free_bus()

    def prefix(self):
        return [self.env["VORN_I2C"], "--bus", str(self.bus)]


class Daemon(_Board):
    """The board as vorn-i2cd's node: started on COM1's terminal, the node the one its ready line
    names, ended with SIGTERM."""

    name = "daemon"
    READY = re.compile(r"vorn-i2cd: /dev/i2c-(\d+) is the board on .*\n$")

    def __init__(self, chips=(), daemon=None, **kwargs):
        super().__init__(chips, **kwargs)
        self.daemon_program = daemon or self.env["VORN_I2CD"]
        self.daemon = None

    def start(self):
        super().start()
        self.daemon = subprocess.Popen([self.daemon_program, "--port", self.env["VORN_COM1"]],
                                       stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                       text=True, env=self.env)
        line = self.daemon.stderr.readline()
        ready = self.READY.match(line)
        if not ready:
            self.stop()
            raise RuntimeError(f"vorn-i2cd said {line!r}")
        self.bus = int(ready.group(1))

    def stop(self):
        if self.daemon is not None and self.daemon.poll() is None:
            self.daemon.send_signal(signal.SIGTERM)
            self.daemon.communicate(timeout=20)
        super().stop()


def board_targets(chips):
    """The board's buses this build has: the preload, and the daemon where it is built."""
    targets = [Preload(chips)]
    if os.environ.get("VORN_I2CD"):
        targets.append(Daemon(chips))
    return targets
