"""The cost of one vorn.SMBus.read_byte_data, measured with timeit against vorn-sim run as a
program, as bench/ReadByteDataBench.cpp measures the same read through the C++ libraries.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/read_byte_data.py build/bin/vorn-sim
    build/bin/vorn_bench --benchmark_filter=ReadByteData --benchmark_repetitions=5
"""

import os
import statistics
import subprocess
import sys
import time
import timeit

ROUNDS = 5
CALLS = 2000


def main(sim_program):
    sim = subprocess.Popen([sim_program], stdout=subprocess.PIPE, text=True)
    try:
        pty = sim.stdout.readline().strip()
        for n in range(2, 5):
            os.environ[f"VORN_COM{n}"] = "/nonexistent/vorn-bench"
        import vorn
        with vorn.SMBus(pty) as bus:
            assert bus.read_byte_data(0x48, 0x00) == 0x19
            cpu_started = time.process_time()
            rounds = timeit.repeat(lambda: bus.read_byte_data(0x48, 0x00),
                                   repeat=ROUNDS, number=CALLS)
            cpu = (time.process_time() - cpu_started) / (ROUNDS * CALLS)
        # The median of the rounds, as the benchmark's --benchmark_repetitions reports it.
        print(f"vorn.SMBus.read_byte_data: {statistics.median(rounds) / CALLS * 1e6:.1f} us "
              f"per call (median of {ROUNDS} rounds of {CALLS}; best "
              f"{min(rounds) / CALLS * 1e6:.1f} us), CPU {cpu * 1e6:.1f} us per call")
    finally:
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    main(sys.argv[1])
