"""i2c_rdwr: several messages in one transfer, repeated starts between them, one stop at the end."""

import errno

import pytest

from vorn import I2C_M_RD, I2C_M_RECV_LEN, I2C_M_TEN, SMBus, i2c_msg


def test_write_then_read_is_one_transfer_with_a_repeated_start(sim):
    with SMBus(1) as bus:
        bus.write_i2c_block_data(0x68, 0x30, [0x11, 0x22, 0x33])
        mark = len(sim.commands())
        write = i2c_msg.write(0x68, [0x30])
        read = i2c_msg.read(0x68, 3)
        assert bus.i2c_rdwr(write, read) is None
        assert sim.wire_since(mark, 9) == "S Wd0 W30 S Wd1 R+ R+ R- P"
    assert list(read) == [0x11, 0x22, 0x33]
    assert (len(read), read.len, bytes(read), read.buf) == (3, 3, b"\x11\x22\x33", b"\x11\x22\x33")
    assert read.flags == I2C_M_RD and write.flags == 0 and list(write) == [0x30]


def test_messages_to_several_devices_each_end_their_read_with_a_nack(sim):
    with SMBus(1) as bus:
        bus.write_byte_data(0x68, 0x08, 0x42)
        mark = len(sim.commands())
        to_clock = i2c_msg.write(0x68, b"\x08")
        from_clock = i2c_msg.read(0x68, 2)
        to_sensor = i2c_msg.write(0x48, "\x00")  # a str is taken one character a byte
        from_sensor = i2c_msg.read(0x48, 2)
        probe = i2c_msg.write(0x50, [])
        bus.i2c_rdwr(to_clock, from_clock, to_sensor, from_sensor, probe)
        wire = "S Wd0 W08 S Wd1 R+ R- S W90 W00 S W91 R+ R- S Wa0 P"
        assert sim.wire_since(mark, len(wire.split())) == wire
    assert list(from_clock) == [0x42, 0x00]
    assert list(from_sensor) == [0x19, 0x00]


def test_ten_bit_message_addresses_the_device_with_its_two_byte_form(start_sim):
    sim = start_sim("--device-10bit", "eeprom@2a5")
    with SMBus(1) as bus:
        write = i2c_msg.write(0x2A5, [0x00, 0x77])
        write.flags |= I2C_M_TEN
        mark = len(sim.commands())
        bus.i2c_rdwr(write)
        # 11110xx0 with the address's bits 9..8, then its low byte.
        assert sim.wire_since(mark, 6) == "S Wf4 Wa5 W00 W77 P"


def test_a_message_that_fails_leaves_the_others_unsent_and_the_bus_released(sim):
    with SMBus(1) as bus:
        mark = len(sim.commands())
        read = i2c_msg.read(0x51, 2)  # nobody at 0x51
        with pytest.raises(OSError) as raised:
            bus.i2c_rdwr(i2c_msg.write(0x68, [0x08]), read, i2c_msg.write(0x48, [0]))
        assert sim.wire_since(mark, 6) == "S Wd0 W08 S Wa3 P"
    assert raised.value.errno == errno.ENXIO  # the address byte was not acknowledged
    assert "message 2" in str(raised.value)


def test_block_read_message_takes_its_length_from_the_count_byte(sim):
    with SMBus(1) as bus:
        bus.write_i2c_block_data(0x68, 0x10, [3, 0xA1, 0xA2, 0xA3, 0xEE])
        read = i2c_msg.read(0x68, 1)  # the count byte; the block it announces comes with it
        read.flags |= I2C_M_RECV_LEN
        mark = len(sim.commands())
        bus.i2c_rdwr(i2c_msg.write(0x68, [0x10]), read)
        assert sim.wire_since(mark, 10) == "S Wd0 W10 S Wd1 R+ R+ R+ R- P"
    assert list(read) == [3, 0xA1, 0xA2, 0xA3]
    assert len(read) == 4
