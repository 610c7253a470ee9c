"""Fixtures of the vorn-i2c tests: vorn-sim on a pseudo-terminal of its own, and the programs run
through vorn-i2c with every COMn pointed at that terminal or at nothing, the lock folder and the
machine's /dev (VORN_SYSTEM_ROOT) at folders of the test's own, so that no test reaches a serial
port or an I2C adapter of the machine."""

import os
import subprocess

import pytest

from sim_process import SimProcess, wire_tokens

SIM = os.environ["VORN_SIM"]
VORN_I2C = os.environ["VORN_I2C"]
RUN_LIMIT = 60  # seconds any one program may take


class Board(SimProcess):
    """A running vorn-sim, the environment that reaches it, and its log as wire tokens."""

    def __init__(self, tmp_path, args=(), prefix=(), sim=SIM):
        super().__init__(tmp_path, [*prefix, sim], args)
        self.locks = tmp_path / "locks"
        self.locks.mkdir()
        self.root = tmp_path / "machine"  # the machine's /dev is root/dev: no i2c-N there
        (self.root / "dev").mkdir(parents=True)
        self.env = dict(os.environ, VORN_COM1=self.pty, VORN_COM2=str(tmp_path / "no-com2"),
                        VORN_COM3=str(tmp_path / "no-com3"), VORN_COM4=str(tmp_path / "no-com4"),
                        VORN_LOCK_DIR=str(self.locks), VORN_SYSTEM_ROOT=str(self.root))
        self.env.pop("LD_PRELOAD", None)
        # i2c-tools live in /usr/sbin, which an ordinary user's PATH may lack.
        self.env["PATH"] = self.env.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"
        self.mark = 0

    def released(self):
        """The log once the board has let go of the port. The board notices a close only after
        the program has made it, so a program that has ended may not be in the log whole yet;
        its commands are (each is logged before its reply), so a close at the end is its own."""
        return self.wait_for(lambda lines: lines and lines[-1] == "close")

    def wire(self):
        """The operations since the last call, once the board has let go of the port."""
        self.released()
        commands = self.commands()
        tokens = " ".join(wire_tokens(line) for line in commands[self.mark:])
        self.mark = len(commands)
        return tokens

    def run(self, *argv, env=None, prefix=()):
        """Runs argv through vorn-i2c; the completed process, its output as text."""
        return subprocess.run([*prefix, VORN_I2C, *argv], env=env or self.env,
                              capture_output=True, text=True, timeout=RUN_LIMIT)


@pytest.fixture
def board(tmp_path):
    """The default board: the sensor at 0x48, the EEPROM at 0x50, the clock at 0x68 (its RAM at
    0x08..0x3f keeps what is written at once)."""
    started = Board(tmp_path)
    yield started
    started.stop()
