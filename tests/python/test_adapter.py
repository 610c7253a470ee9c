"""vorn.Adapter: the search and port=, the board's operations, and closing the port."""

import errno

import pytest

import vorn


def assert_closed(sim):
    """The program closed the terminal, dropping DTR first (the close's purge may come between)."""
    lines = sim.wait_for(lambda lines: "close" in lines)
    assert lines[-1] == "close"
    assert "dtr-drop" in lines[-3:-1]


def test_search_keeps_the_first_port_that_answers(start_sim):
    sim = start_sim(com=3)
    with vorn.Adapter() as adapter:
        assert adapter.port == "COM3"
        assert adapter.ident == b"VORN 2-Wire Sim 1.0"
    assert "dtr-pulse" in sim.lines()


@pytest.mark.parametrize("given, expected_port", [
    (lambda sim: sim.pty, lambda sim: sim.pty),
    (lambda sim: __import__("pathlib").Path(sim.pty), lambda sim: sim.pty),
    (lambda sim: "COM2", lambda sim: "COM2"),
    (lambda sim: 2, lambda sim: "COM2"),
], ids=["path", "pathlike", "name", "number"])
def test_port_given_is_the_one_port_tried(start_sim, given, expected_port):
    other = start_sim(com=1)  # a board on COM1 that must not be opened
    sim = start_sim(com=2)
    with vorn.Adapter(port=given(sim)) as adapter:
        assert adapter.port == expected_port(sim)
    assert "open" not in other.lines()


@pytest.mark.parametrize("open_bus", [
    lambda: vorn.SMBus(2),
    lambda: vorn.SMBus(bus=2),
    lambda: vorn.SMBus(port="COM2", force=True),
], ids=["positional", "smbus2-keyword", "port-keyword"])
def test_smbus_takes_its_port_as_smbus2_takes_its_bus(start_sim, open_bus):
    start_sim(com=1)
    start_sim(com=2)
    with open_bus() as bus:
        assert bus.port == "COM2"
    assert bus.port is None


def test_smbus_without_a_bus_opens_nothing_until_open(start_sim):
    other = start_sim("--fault", "no-ident", com=1)
    sim = start_sim(com=3)
    bus = vorn.SMBus()
    assert bus.port is None
    with pytest.raises(ValueError):
        bus.read_byte(0x48)
    assert other.lines() == [] and sim.lines() == []
    bus.open(vorn.SEARCH)  # the first of COM1..COM4 on which the board answers
    assert bus.port == "COM3"
    assert bus.read_byte_data(0x48, 0x00) == 0x19
    bus.close()
    assert "dtr-pulse" in other.lines()  # tried first, and it never identified
    with vorn.SMBus(vorn.SEARCH) as again:
        assert again.port == "COM3"


def test_no_board_is_enodev_naming_every_port_tried(start_sim):
    start_sim("--fault", "no-ident")
    with pytest.raises(OSError) as raised:
        vorn.Adapter()
    assert raised.value.errno == errno.ENODEV
    assert all(f"COM{n}" in str(raised.value) for n in range(1, 5))


def test_operations_are_the_boards_exchanges(sim):
    with vorn.Adapter() as adapter:
        mark = len(sim.commands())
        assert adapter.start() is True
        adapter.write(0xD0)
        adapter.write(0x08)
        adapter.start()
        adapter.write(0xD1)
        first = adapter.read(True)
        second = adapter.read(ack=False)
        assert adapter.stop() is True
        assert adapter.reset() is True
        assert sim.wire_since(mark, 9) == "S Wd0 W08 S Wd1 R+ R- P X"
    assert (first, second) == (0x00, 0x00)


@pytest.mark.parametrize("options, operation, error", [
    ((), lambda a: (a.start(), a.write(0xA2)), errno.EREMOTEIO),
    (("--fault", "no-reply", "--fault-on", "a1"), lambda a: a.write(0xA0), errno.ETIMEDOUT),
    (("--fault", "wrong-status", "--fault-on", "a2"), lambda a: a.read(False), errno.EIO),
    (("--fault", "no-reply", "--fault-on", "a2"), lambda a: a.read(True), errno.ETIMEDOUT),
], ids=["write-nack", "write-no-reply", "read-wrong-status", "read-no-reply"])
def test_write_and_read_raise_their_failure(start_sim, options, operation, error):
    start_sim(*options)
    with vorn.Adapter() as adapter, pytest.raises(OSError) as raised:
        operation(adapter)
    assert raised.value.errno == error


@pytest.mark.parametrize("options, operation", [
    (("--fault", "no-reply", "--fault-on", "a0"), "start"),
    (("--fault", "wrong-status", "--fault-on", "a3"), "stop"),
    (("--fault", "no-reply", "--fault-on", "a4"), "reset"),
])
def test_start_stop_reset_answer_false_when_the_board_did_not_confirm(start_sim, options,
                                                                      operation):
    start_sim(*options)
    with vorn.Adapter() as adapter:
        assert getattr(adapter, operation)() is False


@pytest.mark.parametrize("close", [
    lambda adapter: adapter.close(),
    lambda adapter: adapter.__exit__(None, None, None),
], ids=["close", "with"])
def test_closing_drops_dtr_and_ends_the_session(sim, close):
    adapter = vorn.Adapter()
    assert not adapter.closed
    close(adapter)
    assert adapter.closed
    assert_closed(sim)
    mark = len(sim.commands())
    with pytest.raises(ValueError):
        adapter.write(0xA0)
    adapter.close()  # a second close is harmless
    assert len(sim.commands()) == mark


def test_context_manager_closes_the_port_when_the_block_raises(sim):
    with pytest.raises(RuntimeError), vorn.SMBus(1):
        raise RuntimeError("leaving the block")
    assert_closed(sim)


def test_an_adapter_holds_the_board_alone_until_it_is_closed(sim):
    first = vorn.SMBus(1)
    with pytest.raises(OSError) as raised:
        vorn.Adapter()
    assert raised.value.errno == errno.EBUSY
    first.close()
    with vorn.Adapter() as adapter:
        assert adapter.start()
        with pytest.raises(OSError) as raised:
            vorn.SMBus(1)
        assert raised.value.errno == errno.EBUSY
        assert adapter.stop()


def test_smbus_objects_of_one_process_share_the_board_until_the_last_closes(start_sim):
    sim = start_sim(com=1)
    other = start_sim(com=2)
    first = vorn.SMBus(1)
    second = vorn.SMBus(vorn.SEARCH)  # the board found already: no search
    assert second.port == "COM1"
    with pytest.raises(OSError) as raised:
        vorn.SMBus(2)  # one board a process: it is on COM1
    assert raised.value.errno == errno.EBUSY and "COM1" in str(raised.value)
    assert "open" not in other.lines()
    assert sim.lines().count("dtr-pulse") == 1
    first.close()
    assert second.read_byte_data(0x48, 0x00) == 0x19
    assert "dtr-drop" not in sim.lines()
    second.close()
    assert_closed(sim)
