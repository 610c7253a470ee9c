"""Ctrl-C during a long transfer; other Python threads while the bus works, and sharing it.

The simulator paces its bytes at 57600 baud: each read costs about 0.7 ms, so that the transfers
below take seconds, far longer than the time a signal needs to end them.
"""

import errno
import os
import signal
import threading
import time

import pytest

from vorn import SMBus, i2c_msg

MESSAGES = 20
LENGTH = 255


def long_reads():
    return [i2c_msg.read(0x50, LENGTH) for _ in range(MESSAGES)]


def test_sigint_ends_the_transfer_at_the_next_exchange_with_the_bus_released(start_sim):
    sim = start_sim("--pace")
    with SMBus() as bus:
        mark = len(sim.commands())
        timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            bus.i2c_rdwr(*long_reads())
        took = time.monotonic() - started
        timer.join()
        lines = sim.wait_for(lambda lines: lines[-1].startswith("cmd a3"))
        commands = [line for line in lines if line.startswith("cmd ")][mark:]
        # The stop that releases the bus came right after the interrupted read, which ended
        # with one byte not acknowledged, so that the EEPROM let go of the data line.
        assert commands[-1] == "cmd a3 00 -> b3"
        assert commands[-2].startswith("cmd a2 00 ")
        assert "stop-while-sending" not in lines
        reads = sum(line.startswith("cmd a2") for line in commands)
        assert 0 < reads < MESSAGES * LENGTH
        assert 0.3 <= took < 2.0
        # The bus and the session are fine afterwards.
        assert bus.read_byte_data(0x48, 0x00) == 0x19


def test_other_threads_run_while_the_bus_works(start_sim):
    start_sim("--pace")
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(time.monotonic())
            time.sleep(0.001)

    with SMBus() as bus:
        counter = threading.Thread(target=count)
        counter.start()
        started = time.monotonic()
        bus.i2c_rdwr(*long_reads()[:3])  # about half a second on the wire
        ended = time.monotonic()
        done.set()
        counter.join()
    assert ended - started > 0.3
    during = [t for t in ticks if started + 0.1 < t < ended - 0.1]
    assert len(during) >= 10, f"{len(during)} ticks while the bus worked"


def test_threads_sharing_one_bus_take_turns_transaction_by_transaction(sim):
    with SMBus() as bus:
        bus.write_i2c_block_data(0x68, 0x08, list(range(0x10, 0x30)))
        wrong = []

        def read(register):
            for _ in range(25):
                try:
                    value = bus.read_byte_data(0x68, register)
                except OSError as error:
                    value = error
                if value != register + 0x08:
                    wrong.append((register, value))

        threads = [threading.Thread(target=read, args=(r,)) for r in range(0x08, 0x10)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    assert wrong == []


def test_sigint_during_the_search_stops_it_before_the_next_port(start_sim):
    # Boards that never identify: each port costs the pause after the open and the whole
    # identification time-out, so that the signal comes while COM1 is being tried.
    sims = [start_sim("--fault", "no-ident", com=n) for n in range(1, 5)]
    timer = threading.Timer(0.15, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        SMBus()
    timer.join()
    assert "open" in sims[0].wait_for(lambda lines: "close" in lines)
    assert ["open" in sim.lines() for sim in sims[1:]] == [False, False, False]
    with pytest.raises(OSError) as raised:  # not held: a new search runs, and finds none
        SMBus(sims[3].pty)
    assert raised.value.errno == errno.ENODEV
