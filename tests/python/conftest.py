"""Fixtures of the module's tests: vorn-sim on a pseudo-terminal of its own, and every COMn of the
test pointed at that terminal or at paths that do not exist, never at a port of the machine."""

import os

import pytest

from sim_process import SimProcess, wire_tokens  # noqa: F401 (the suites import it from here)

SIM = os.environ["VORN_SIM"]


class Sim(SimProcess):
    """A running vorn-sim; its log read back as the events and the operations on the wire."""

    def __init__(self, tmp_path, args):
        super().__init__(tmp_path, [SIM], args)

    def wire_since(self, mark, count):
        """The operations after the first mark commands, once count of them are in the log."""
        self.wait_for(lambda lines: sum(l.startswith("cmd ") for l in lines) >= mark + count)
        return " ".join(wire_tokens(line) for line in self.commands()[mark:])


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
