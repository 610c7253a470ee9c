"""LM75-style temperature sensor: 9-bit temperature, configuration, hysteresis and limit."""

from vorn import SMBus  # noqa: F401  (smbus2: from smbus2 import SMBus)

REG_TEMP = 0x00
REG_CONF = 0x01
REG_THYST = 0x02
REG_TOS = 0x03
CONF_SHUTDOWN = 0x01


def _swap(word):
    # The sensor sends its most significant byte first; SMBus words are low byte first.
    return ((word & 0xFF) << 8) | (word >> 8)


def _to_celsius(word):
    raw = _swap(word) >> 7
    if raw & 0x100:
        raw -= 0x200
    return raw / 2.0


def _from_celsius(celsius):
    raw = int(round(celsius * 2)) & 0x1FF
    return _swap(raw << 7)


class LM75:
    def __init__(self, bus, address=0x48):
        self.bus = bus
        self.address = address

    @property
    def temperature(self):
        return _to_celsius(self.bus.read_word_data(self.address, REG_TEMP))

    @property
    def overtemperature(self):
        return _to_celsius(self.bus.read_word_data(self.address, REG_TOS))

    @overtemperature.setter
    def overtemperature(self, celsius):
        self.bus.write_word_data(self.address, REG_TOS, _from_celsius(celsius))

    @property
    def hysteresis(self):
        return _to_celsius(self.bus.read_word_data(self.address, REG_THYST))

    @property
    def shutdown(self):
        return bool(self.bus.read_byte_data(self.address, REG_CONF) & CONF_SHUTDOWN)

    @shutdown.setter
    def shutdown(self, on):
        conf = self.bus.read_byte_data(self.address, REG_CONF)
        conf = conf | CONF_SHUTDOWN if on else conf & ~CONF_SHUTDOWN
        self.bus.write_byte_data(self.address, REG_CONF, conf)
