"""Fixtures of the module's tests: vorn-sim on a pseudo-terminal of its own, and every COMn of the
test pointed at that terminal or at paths that do not exist, never at a port of the machine."""

import os
import subprocess
import time

import pytest

SIM = os.environ["VORN_SIM"]
LOG_WAIT = 2.0  # seconds a log line may take to appear after the reply that it follows


def wire_tokens(line):
    """A log line 'cmd a1 a0 -> b1' as the token of the operation: S, P, X, R+, R-, Wa0."""
    _, code, argument = line.split()[:3]
    if code == "a1":
        return "W" + argument
    if code == "a2":
        return "R+" if argument == "01" else "R-"
    return {"a0": "S", "a3": "P", "a4": "X"}[code]


class Sim:
    """A running vorn-sim; its log read back as the events and the operations on the wire."""

    def __init__(self, tmp_path, args):
        self.log_path = tmp_path / "sim.log"
        self.process = subprocess.Popen(
            [SIM, "--log", str(self.log_path), *args],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.pty = self.process.stdout.readline().strip()
        assert self.pty.startswith("/dev/"), f"vorn-sim printed {self.pty!r}"

    def __repr__(self):
        # What a failing test shows of its simulator: the end of the log.
        return f"<vorn-sim on {self.pty}, log ending {self.lines()[-12:]}>"

    def lines(self):
        try:
            return self.log_path.read_text().splitlines()
        except FileNotFoundError:
            return []

    def commands(self):
        return [line for line in self.lines() if line.startswith("cmd ")]

    def wait_for(self, predicate, timeout=LOG_WAIT):
        """Waits until predicate(lines) holds; returns the lines either way."""
        deadline = time.monotonic() + timeout
        while True:
            lines = self.lines()
            if predicate(lines) or time.monotonic() > deadline:
                return lines
            time.sleep(0.01)

    def wire_since(self, mark, count):
        """The operations after the first mark commands, once count of them are in the log."""
        self.wait_for(lambda lines: sum(l.startswith("cmd ") for l in lines) >= mark + count)
        return " ".join(wire_tokens(line) for line in self.commands()[mark:])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()


@pytest.fixture
def ports(monkeypatch, tmp_path):
    """Points COM1..COM4 at paths that do not exist; returns a setter for one of them."""
    for n in range(1, 5):
        monkeypatch.setenv(f"VORN_COM{n}", str(tmp_path / f"no-com{n}"))

    def point(n, path):
        monkeypatch.setenv(f"VORN_COM{n}", path)
    return point


@pytest.fixture
def start_sim(tmp_path, ports):
    """start_sim(*vorn_sim_args, com=1): a simulator that COMn (None: no COMn) points at."""
    started = []

    def start(*args, com=1):
        directory = tmp_path / f"sim{len(started)}"
        directory.mkdir()
        sim = Sim(directory, args)
        started.append(sim)
        if com is not None:
            ports(com, sim.pty)
        return sim
    yield start
    for sim in started:
        sim.stop()


@pytest.fixture
def sim(start_sim):
    """The default board (eeprom at 0x50, clock at 0x68, sensor at 0x48) on COM1."""
    return start_sim()
