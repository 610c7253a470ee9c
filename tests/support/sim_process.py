"""vorn-sim as the pytest suites start it: a process on a pseudo-terminal of its own, its log read
back as lines, commands and wire tokens. Shared by tests/python and tests/i2c."""

import subprocess
import time

LOG_WAIT = 2.0  # seconds a log line may take to appear after the reply that it follows


def wire_tokens(line):
    """A log line 'cmd a1 a0 -> b1' as the token of the operation: S, P, X, R+, R-, Wa0."""
    _, code, argument = line.split()[:3]
    if code == "a1":
        return "W" + argument
    if code == "a2":
        return "R+" if argument == "01" else "R-"
    return {"a0": "S", "a3": "P", "a4": "X"}[code]


class SimProcess:
    """A running vorn-sim logging to directory/sim.log; command is the simulator (behind any
    prefix such as setpriv), args its options."""

    def __init__(self, directory, command, args=()):
        self.log_path = directory / "sim.log"
        self.process = subprocess.Popen(
            [*command, "--log", str(self.log_path), *args],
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

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.process.stdout.close()
