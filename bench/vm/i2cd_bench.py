#!/usr/bin/env python3
"""Runs inside the test VM, as root: what vorn-i2cd costs.

  1. i2cget through the daemon's node against i2cget through vorn-i2c (each on a simulator of
     its own), alternated, the median of each: goal <= 1.1x.
  2. The total rate of 20 processes, each with its own open of the node, against one process
     alone, the same number of transfers (a register read: write the register, read a byte):
     goal >= 0.9x.

Both without and with --pace (the simulator then takes a real board's time for every byte).

    i2cd_bench.py BINDIR [ROUNDS]"""

import os
import re
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests/vm"))
from vm_i2cd import read_reg  # noqa: E402

BIN = Path(sys.argv[1])
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 20
RUN = Path("/run/vorn-i2cd-bench")
ENV = dict(os.environ, VORN_LOCK_DIR=str(RUN))
TRANSFERS = 400


def start_sim(name, pace):
    link = RUN / name
    sim = subprocess.Popen([str(BIN / "vorn-sim"), "--link", str(link), *(["--pace"] if pace else [])],
                           stdout=subprocess.PIPE, text=True)
    sim.stdout.readline()
    return sim, link


def start_daemon(link):
    daemon = subprocess.Popen([str(BIN / "vorn-i2cd"), "--port", str(link)],
                              stderr=subprocess.PIPE, text=True, env=ENV)
    line = daemon.stderr.readline()
    bus = int(re.match(r"vorn-i2cd: /dev/i2c-(\d+) ", line).group(1))
    return daemon, bus


def timed(argv):
    started = time.perf_counter()
    result = subprocess.run(argv, capture_output=True, text=True, env=ENV)
    took = time.perf_counter() - started
    assert result.returncode == 0 and result.stdout.startswith("0x"), result
    return took


WORKER = f"""
import os, sys
sys.path.insert(0, {str(Path(__file__).resolve().parents[2] / "tests/vm")!r})
from vm_i2cd import read_reg
fd = os.open(sys.argv[1], os.O_RDWR)
count = int(sys.argv[2])
print("ready", flush=True)
sys.stdin.read(1)
for _ in range(count):
    read_reg(fd, 0x08)
"""


def rate(node, processes):
    per = TRANSFERS // processes
    workers = [subprocess.Popen([sys.executable, "-c", WORKER, node, str(per)],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
               for _ in range(processes)]
    for worker in workers:
        assert worker.stdout.readline() == "ready\n"
    started = time.perf_counter()
    for worker in workers:
        worker.stdin.write("g")
        worker.stdin.flush()
    for worker in workers:
        assert worker.wait(600) == 0
    return per * processes / (time.perf_counter() - started)


def main():
    RUN.mkdir(parents=True, exist_ok=True)
    for pace in (False, True):
        sim_a, link_a = start_sim("a", pace)
        sim_b, link_b = start_sim("b", pace)
        daemon, bus = start_daemon(link_a)
        node = f"/dev/i2c-{bus}"
        through_daemon, through_preload = [], []
        for _ in range(ROUNDS):
            through_daemon.append(timed(["i2cget", "-y", str(bus), "0x68", "0x08"]))
            through_preload.append(timed([str(BIN / "vorn-i2c"), "--port", str(link_b), "--bus", "9",
                                          "i2cget", "-y", "9", "0x68", "0x08"]))
        one = rate(node, 1)
        twenty = rate(node, 20)
        daemon.send_signal(signal.SIGTERM)
        daemon.wait(30)
        for sim in (sim_a, sim_b):
            sim.send_signal(signal.SIGTERM)
            sim.wait(30)
        d = statistics.median(through_daemon) * 1000
        p = statistics.median(through_preload) * 1000
        label = "paced" if pace else "unpaced"
        print(f"{label}: i2cget through vorn-i2cd {d:.1f} ms, through vorn-i2c {p:.1f} ms "
              f"(median of {ROUNDS}): {d / p:.2f}x")
        print(f"{label}: {TRANSFERS} register reads: 1 process {one:.0f}/s, 20 processes "
              f"{twenty:.0f}/s in total: {twenty / one:.2f}x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
