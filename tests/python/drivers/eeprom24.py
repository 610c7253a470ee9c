"""24Cxx-style serial EEPROM: page writes with acknowledge polling, sequential reads."""

import time

from vorn import SMBus, i2c_msg  # noqa: F401  (smbus2: from smbus2 import SMBus, i2c_msg)


class Eeprom24:
    def __init__(self, bus, address=0x50, size=256, page_size=8, write_timeout=0.1):
        self.bus = bus
        self.address = address
        self.size = size
        self.page_size = page_size
        self.write_timeout = write_timeout
        self.polls = 0

    def wait_ready(self):
        """Polls the device until it acknowledges its address again after a write cycle."""
        deadline = time.monotonic() + self.write_timeout
        while True:
            try:
                self.bus.write_quick(self.address)
                return
            except OSError:
                self.polls += 1
                if time.monotonic() > deadline:
                    raise

    def write(self, offset, data):
        data = list(data)
        if offset < 0 or offset + len(data) > self.size:
            raise ValueError("write beyond the end of the EEPROM")
        while data:
            room = self.page_size - offset % self.page_size
            chunk, data = data[:room], data[room:]
            self.wait_ready()
            self.bus.write_i2c_block_data(self.address, offset, chunk)
            offset += len(chunk)
        self.wait_ready()

    def read(self, offset, length):
        write = i2c_msg.write(self.address, [offset])
        read = i2c_msg.read(self.address, length)
        self.bus.i2c_rdwr(write, read)
        return list(read)
