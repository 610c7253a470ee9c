"""After os.fork(): the child never closes, resets or restores the port it inherited, and takes the
board anew once the parent has given it back."""

import errno
import json
import os
import subprocess
import sys

import pytest

from vorn import SMBus


class Child:
    """A forked child running steps(report, wait) with a line protocol over two pipes: report(x)
    sends x to the parent, wait() blocks until the parent says go."""

    def __init__(self, steps):
        to_parent, self._from_child = os.pipe()[::-1]
        self._to_child, from_parent = os.pipe()[::-1]
        self.pid = os.fork()
        if self.pid == 0:
            status = 1
            try:
                with os.fdopen(to_parent, "w") as out, os.fdopen(from_parent) as cue:
                    def report(value):
                        out.write(json.dumps(value) + "\n")
                        out.flush()
                    steps(report, cue.readline)
                status = 0
            finally:
                os._exit(status)  # never pytest's teardown in the child
        os.close(to_parent)
        os.close(from_parent)
        self._reports = os.fdopen(self._from_child)
        self._cue = os.fdopen(self._to_child, "w")

    def next_report(self):
        return json.loads(self._reports.readline())

    def go(self):
        self._cue.write("go\n")
        self._cue.flush()

    def status(self):
        self._cue.close()
        self._reports.close()
        return os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])


def failure(call):
    try:
        call()
    except (OSError, ValueError) as error:
        return [type(error).__name__, getattr(error, "errno", None), str(error)]
    return None


def test_child_leaves_the_parents_port_alone_and_takes_the_board_once_it_is_given_back(sim):
    bus = SMBus(1)
    assert bus.read_byte_data(0x48, 0x00) == 0x19
    parent = os.getpid()

    def steps(report, wait):
        report(failure(lambda: bus.read_byte(0x48)))  # the inherited bus: the parent's
        bus.close()
        report(failure(lambda: SMBus(1)))  # the parent still holds the board
        wait()
        with SMBus(1) as own:
            report(own.read_byte_data(0x48, 0x00))

    mark = len(sim.lines())
    child = Child(steps)
    try:
        inherited = child.next_report()
        assert inherited[0] == "ValueError" and "forked" in inherited[2]
        held = child.next_report()
        assert held[1] == errno.EBUSY and f"process {parent}" in held[2]
        # Neither the child's close nor its failed open touched the port.
        assert [line for line in sim.lines()[mark:] if not line.startswith("cmd ")] == []
        assert bus.read_byte_data(0x48, 0x02) == 0x4B  # still the parent's, and working
        bus.close()
        sim.wait_for(lambda lines: "close" in lines[mark:])
        child.go()
        assert child.next_report() == 0x19
    finally:
        bus.close()
        assert child.status() == 0
    # The child's own session: opened, identified and given back.
    events = sim.wait_for(lambda lines: lines.count("close") >= 2)[mark:]
    assert events.count("dtr-pulse") == 1 and events[-1] == "close"


def test_child_dropping_the_inherited_bus_leaves_the_port_as_the_parent_holds_it(sim):
    buses = [SMBus(1)]
    mark = len(sim.lines())

    def steps(report, wait):
        buses.clear()  # the child's last reference: its copy of the object is freed
        report("dropped")

    child = Child(steps)
    assert child.next_report() == "dropped"
    assert child.status() == 0
    assert [line for line in sim.lines()[mark:] if not line.startswith("cmd ")] == []
    assert buses[0].read_byte_data(0x48, 0x00) == 0x19
    buses[0].close()
    assert "dtr-drop" in sim.wait_for(lambda lines: "close" in lines[mark:])[mark:]


FORKS = {
    "os.fork": """
    pid = os.fork()
    if pid == 0:
        os._exit(0)
    forked.append(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
""",
    # With a user to become, subprocess forks in C, without Python's fork hooks.
    "subprocess-as-user": """
    forked.append(subprocess.run(["true"], user=os.getuid()).returncode)
""",
}


@pytest.mark.parametrize("fork", FORKS.values(), ids=FORKS.keys())
def test_fork_from_another_thread_while_the_main_thread_transfers_ends_both(start_sim, fork):
    # The fork holds the GIL and waits for the transfer under way; the transfer must then get
    # along without the GIL that its signal check on the main thread takes. Run apart, so that a
    # hang fails this test alone.
    start_sim("--pace")
    script = """
import os, subprocess, threading, time, vorn
bus = vorn.SMBus(1)
forked = []
def fork():
    time.sleep(0.2)
""" + fork + """
forker = threading.Thread(target=fork)
forker.start()
bus.i2c_rdwr(vorn.i2c_msg.read(0x50, 1000))
forker.join()
print(forked, bus.read_byte_data(0x48, 0))
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=30)
    assert (done.returncode, done.stdout, done.stderr) == (0, "[0] 25\n", "")
