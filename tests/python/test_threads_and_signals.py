"""Ctrl-C during a long transfer; other Python threads while the bus works, sharing it, and closing
it under them.

The simulator paces its bytes at 57600 baud: each read costs about 0.7 ms, so that the transfers
below take seconds, far longer than the time a signal or a close needs to end them.
"""

import errno
import os
import signal
import subprocess
import sys
import threading
import time

import pytest

from vorn import SEARCH, SMBus, i2c_msg

LONGEST = 8192  # one message of i2c-dev's longest: about six seconds of reads at that pace


def long_read():
    return i2c_msg.read(0x50, LONGEST)


def reads_in(lines):
    return sum(line.startswith("cmd a2") for line in lines)


def after_reads(sim, mark_reads, count, action):
    """A thread that runs action() once count more reads than mark_reads are in the log."""
    def wait_then_act():
        sim.wait_for(lambda lines: reads_in(lines) >= mark_reads + count, timeout=10)
        action()
    thread = threading.Thread(target=wait_then_act)
    thread.start()
    return thread


def test_sigint_ends_the_transfer_at_the_next_exchange_with_the_bus_released(start_sim):
    sim = start_sim("--pace")
    with SMBus(1) as bus:
        mark = len(sim.commands())
        # The signal comes while the reads are under way, never before the transfer began.
        killer = after_reads(sim, reads_in(sim.lines()), 10,
                             lambda: os.kill(os.getpid(), signal.SIGINT))
        started = time.monotonic()
        with pytest.raises(KeyboardInterrupt):
            bus.i2c_rdwr(long_read())
        took = time.monotonic() - started
        killer.join()
        lines = sim.wait_for(lambda lines: lines[-1].startswith("cmd a3"))
        commands = [line for line in lines if line.startswith("cmd ")][mark:]
        # The read under way ended with a byte not acknowledged, so that the device let go of
        # the data line, then the stop released the bus.
        assert commands[-1] == "cmd a3 00 -> b3"
        assert commands[-2].startswith("cmd a2 00 ")
        assert "stop-while-sending" not in lines
        assert 10 <= reads_in(commands) < LONGEST
        assert took < 3.0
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

    with SMBus(1) as bus:
        counter = threading.Thread(target=count)
        counter.start()
        started = time.monotonic()
        bus.i2c_rdwr(*[i2c_msg.read(0x50, 255) for _ in range(3)])  # about half a second
        ended = time.monotonic()
        done.set()
        counter.join()
    assert ended - started > 0.3
    during = [t for t in ticks if started + 0.1 < t < ended - 0.1]
    assert len(during) >= 10, f"{len(during)} ticks while the bus worked"


def test_threads_sharing_one_bus_take_turns_transaction_by_transaction(sim):
    with SMBus(1) as bus:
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


@pytest.mark.parametrize("threads", [1, 3], ids=["one-inside", "others-waiting"])
def test_close_ends_every_thread_inside_a_call_with_value_error(start_sim, threads):
    sim = start_sim("--pace")
    bus = SMBus(1)
    endings = [None] * threads

    def transfer(n):
        try:
            bus.i2c_rdwr(long_read())
            endings[n] = "returned"
        except Exception as error:  # noqa: BLE001  (what it ended with is the result)
            endings[n] = error

    workers = [threading.Thread(target=transfer, args=(n,)) for n in range(threads)]
    mark_reads = reads_in(sim.lines())
    for worker in workers:
        worker.start()
    sim.wait_for(lambda lines: reads_in(lines) >= mark_reads + 10, timeout=10)
    started = time.monotonic()
    bus.close()
    took = time.monotonic() - started
    for worker in workers:
        worker.join(timeout=10)
    assert [worker.is_alive() for worker in workers] == [False] * threads
    assert [type(ending) for ending in endings] == [ValueError] * threads
    assert took < 3.0  # the transfer under way ended at its next exchange, not after its reads
    # The reads under way ended with a byte not acknowledged and the stop, then the port closed
    # with DTR dropped.
    lines = sim.wait_for(lambda lines: "close" in lines)
    commands = [line for line in lines if line.startswith("cmd ")]
    assert commands[-1] == "cmd a3 00 -> b3"
    assert commands[-2].startswith("cmd a2 00 ")
    assert "stop-while-sending" not in lines
    assert reads_in(lines) - mark_reads < LONGEST
    assert lines[-1] == "close" and "dtr-drop" in lines[-3:-1]
    with pytest.raises(ValueError):
        bus.read_byte(0x48)


def test_sigint_during_the_search_stops_it_before_the_next_port(start_sim):
    # Boards that never identify: each port costs the pause after the open and the whole
    # identification time-out, and the signal comes while COM1 waits for its identification.
    sims = [start_sim("--fault", "no-ident", com=n) for n in range(1, 5)]

    def interrupt_once_com1_is_pulsed():
        sims[0].wait_for(lambda lines: "dtr-pulse" in lines, timeout=10)
        os.kill(os.getpid(), signal.SIGINT)

    killer = threading.Thread(target=interrupt_once_com1_is_pulsed)
    killer.start()
    with pytest.raises(KeyboardInterrupt):
        SMBus(SEARCH)
    killer.join()
    assert "open" in sims[0].wait_for(lambda lines: "close" in lines)
    assert ["open" in sim.lines() for sim in sims[1:]] == [False, False, False]
    with pytest.raises(OSError) as raised:  # not held: a new open runs, and finds no board
        SMBus(sims[3].pty)
    assert raised.value.errno == errno.ENODEV



def test_exit_with_a_daemon_thread_inside_a_transfer_gives_the_board_back(start_sim):
    sim = start_sim("--pace")
    script = """
import threading, time, vorn
bus = vorn.SMBus(1)
reader = threading.Thread(target=bus.i2c_rdwr, args=(vorn.i2c_msg.read(0x50, 1000),),
                          daemon=True)
reader.start()
time.sleep(0.2)
"""
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=30)
    assert (done.returncode, done.stderr) == (0, "")
    lines = sim.wait_for(lambda lines: "close" in lines)
    assert lines[-1] == "close" and "dtr-drop" in lines[-3:-1]
    commands = [line for line in lines if line.startswith("cmd ")]
    assert commands[-1] == "cmd a3 00 -> b3"


def test_search_reads_the_environment_as_it_was_when_the_open_began(start_sim):
    # os.environ changes the environment only with the GIL held, which the search lets go of:
    # the search works from the variables as they were, never reading them while threads run.
    start_sim("--fault", "no-ident", com=1)  # COM1 takes its whole identification time-out
    later = start_sim(com=None)

    def point_com2_at_a_board():
        time.sleep(0.1)
        os.environ["VORN_COM2"] = later.pty

    changer = threading.Thread(target=point_com2_at_a_board)
    changer.start()
    with pytest.raises(OSError) as raised:
        SMBus(SEARCH)
    changer.join()
    assert raised.value.errno == errno.ENODEV
    assert "COM2 (" in str(raised.value) and later.pty not in str(raised.value)
    assert "open" not in later.lines()


# A page write on a board whose writes each take 30 ms, so that a signal lands inside it.
SLOW_WRITES = ("--fault", "late", "--late-ms", "30", "--fault-on", "a1")
PAGE = [0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7]
STORED = "a0: stored page 08: a0 a1 a2 a3 a4 a5 a6 a7"


def writes_in(lines):
    return sum(line.startswith("cmd a1") for line in lines)


def signal_after_writes(sim, count, signals):
    """A thread that sends SIGINT once count writes are in the log, then two writes later for
    every further signal. The board logs a byte as it answers it, and the module takes a pending
    signal only after that answer, so a signal sent on the next byte's line could find the one
    before still pending and merge with it (the same signal is not queued); the byte after that
    goes out only once the one before was taken."""
    def wait_then_signal():
        for n in range(signals):
            sim.wait_for(lambda lines, n=n: writes_in(lines) >= count + 2 * n, timeout=10)
            os.kill(os.getpid(), signal.SIGINT)
    thread = threading.Thread(target=wait_then_signal)
    thread.start()
    return thread


def read_page_after_the_write_cycle(bus):
    """The page, read once the EEPROM acknowledges its address again."""
    give_up = time.monotonic() + 5
    while True:
        try:
            return bus.read_i2c_block_data(0x50, 0x08, 8)
        except OSError as error:
            if error.errno != errno.ENXIO or time.monotonic() > give_up:
                raise


def test_ctrl_c_in_a_page_write_lets_the_page_finish_then_raises(start_sim):
    sim = start_sim(*SLOW_WRITES)
    with SMBus(1) as bus:
        killer = signal_after_writes(sim, 4, 1)  # the address, the word address, two bytes
        with pytest.raises(KeyboardInterrupt):
            bus.write_i2c_block_data(0x50, 0x08, PAGE)
        killer.join()
        lines = sim.wait_for(lambda lines: STORED in lines)
        assert writes_in(lines) == 10
        assert sum(line.startswith("a0: ") for line in lines) == 1
        assert lines[lines.index(STORED) - 1] == "cmd a3 00 -> b3"
        assert read_page_after_the_write_cycle(bus) == PAGE


def test_a_second_ctrl_c_cuts_the_page_short_without_a_stop_and_says_so(start_sim):
    sim = start_sim(*SLOW_WRITES)
    with SMBus(1) as bus:
        killer = signal_after_writes(sim, 4, 2)
        with pytest.raises(KeyboardInterrupt) as raised:
            bus.write_i2c_block_data(0x50, 0x08, PAGE)
        killer.join()
        notes = getattr(raised.value, "__notes__", [])
        assert any("interrupted twice: the write message was cut short at data byte" in note
                   for note in notes), notes
        lines = sim.lines()
        assert writes_in(lines) < 10
        assert not any(line.startswith("cmd a3") for line in lines)
        # The next start drops what the EEPROM took: the page is as it was.
        assert read_page_after_the_write_cycle(bus) == [0xFF] * 8
        assert not any(line.startswith("a0: ") for line in sim.lines())
