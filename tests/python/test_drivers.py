"""Drivers written for smbus2, changed only in their import, run against the board."""

import pytest

from drivers.eeprom24 import Eeprom24
from drivers.lm75 import LM75
from vorn import SMBus


def test_eeprom_page_writer_polls_the_write_cycle_and_reads_back(start_sim):
    sim = start_sim("--write-cycle-ms", "5")
    data = list(range(0x40, 0x54))  # 20 bytes from 0x05: across the pages at 0x08, 0x10, 0x18
    with SMBus(1) as bus:
        eeprom = Eeprom24(bus)
        mark = len(sim.commands())
        eeprom.write(0x05, data)
        assert eeprom.read(0x05, len(data)) == data
        assert eeprom.read(0x00, 5) == [0xFF] * 5
    assert eeprom.polls > 0  # the device really was busy after each page
    wire = sim.wire_since(mark, 0).split()
    # Each page write is start, a0, the word address, the page's bytes: none crosses a page.
    offsets = [wire[i + 2] for i in range(len(wire) - 3)
               if wire[i:i + 2] == ["S", "Wa0"] and wire[i + 3] not in ("P", "S")]
    assert offsets == ["W05", "W08", "W10", "W18"]


@pytest.mark.parametrize("celsius", [25.0, 21.5, -10.5, 0.0, 125.0, -55.0])
def test_sensor_driver_reads_the_temperature(start_sim, celsius):
    start_sim("--temperature", str(celsius))
    with SMBus(1) as bus:
        assert LM75(bus).temperature == celsius


def test_sensor_driver_sets_its_limit_and_configuration(sim):
    with SMBus(1) as bus:
        sensor = LM75(bus)
        assert (sensor.overtemperature, sensor.hysteresis) == (80.0, 75.0)
        sensor.overtemperature = 90.5
        sensor.shutdown = True
        assert (sensor.overtemperature, sensor.shutdown) == (90.5, True)
        sensor.shutdown = False
        assert sensor.shutdown is False
