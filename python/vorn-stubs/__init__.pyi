"""The VORN 2-Wire (I2C-style) adapter board on a serial port: smbus2's SMBus and i2c_msg, and
the board's own operations."""

import enum
import os
from types import TracebackType
from typing import Iterable, Iterator, Optional, Sequence, Type, Union

__version__: str

I2C_M_RD: int
I2C_M_TEN: int
I2C_M_RECV_LEN: int
I2C_M_NOSTART: int
I2C_M_IGNORE_NAK: int
I2C_M_NO_RD_ACK: int
I2C_M_REV_DIR_ADDR: int
I2C_M_STOP: int

class I2cFunc(enum.IntFlag):
    I2C: int
    ADDR_10BIT: int
    PROTOCOL_MANGLING: int
    SMBUS_PEC: int
    NOSTART: int
    SLAVE: int
    SMBUS_BLOCK_PROC_CALL: int
    SMBUS_QUICK: int
    SMBUS_READ_BYTE: int
    SMBUS_WRITE_BYTE: int
    SMBUS_READ_BYTE_DATA: int
    SMBUS_WRITE_BYTE_DATA: int
    SMBUS_READ_WORD_DATA: int
    SMBUS_WRITE_WORD_DATA: int
    SMBUS_PROC_CALL: int
    SMBUS_READ_BLOCK_DATA: int
    SMBUS_WRITE_BLOCK_DATA: int
    SMBUS_READ_I2C_BLOCK: int
    SMBUS_WRITE_I2C_BLOCK: int
    SMBUS_HOST_NOTIFY: int
    SMBUS_BYTE: int
    SMBUS_BYTE_DATA: int
    SMBUS_WORD_DATA: int
    SMBUS_BLOCK_DATA: int
    SMBUS_I2C_BLOCK: int
    SMBUS_EMUL: int

class _SearchPorts: ...

SEARCH: _SearchPorts

_Port = Union[None, str, int, os.PathLike[str]]
_Bus = Union[str, int, os.PathLike[str], _SearchPorts]
_Bytes = Union[bytes, bytearray, str, Iterable[int]]

class i2c_msg:
    addr: int
    flags: int
    @property
    def len(self) -> int: ...
    @property
    def buf(self) -> bytes: ...
    @staticmethod
    def read(address: int, length: int) -> i2c_msg: ...
    @staticmethod
    def write(address: int, buf: _Bytes) -> i2c_msg: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[int]: ...
    def __bytes__(self) -> bytes: ...

class Adapter:
    def __init__(self, port: _Port = None) -> None: ...
    @property
    def port(self) -> str: ...
    @property
    def ident(self) -> bytes: ...
    @property
    def closed(self) -> bool: ...
    def start(self) -> bool: ...
    def stop(self) -> bool: ...
    def reset(self) -> bool: ...
    def write(self, byte: int) -> None: ...
    def read(self, ack: bool) -> int: ...
    def close(self) -> None: ...
    def __enter__(self) -> Adapter: ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc_value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

class SMBus:
    force: bool
    def __init__(
        self,
        bus: Optional[_Bus] = None,
        force: bool = False,
        *,
        port: Optional[_Bus] = None,
        wait: Optional[float] = None,
        window: Optional[int] = None,
    ) -> None: ...
    @property
    def address(self) -> Optional[int]: ...
    @property
    def port(self) -> Optional[str]: ...
    @property
    def ident(self) -> Optional[bytes]: ...
    @property
    def fd(self) -> Optional[int]: ...
    @property
    def funcs(self) -> I2cFunc: ...
    pec: int
    def enable_pec(self, enable: bool = True) -> None: ...
    def open(self, bus: _Bus) -> None: ...
    def close(self) -> None: ...
    def __enter__(self) -> SMBus: ...
    def __exit__(
        self,
        exc_type: Optional[Type[BaseException]],
        exc_value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...
    def write_quick(self, i2c_addr: int, force: Optional[bool] = None) -> None: ...
    def read_byte(self, i2c_addr: int, force: Optional[bool] = None) -> int: ...
    def write_byte(self, i2c_addr: int, value: int, force: Optional[bool] = None) -> None: ...
    def read_byte_data(self, i2c_addr: int, register: int, force: Optional[bool] = None) -> int: ...
    def write_byte_data(
        self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None
    ) -> None: ...
    def read_word_data(self, i2c_addr: int, register: int, force: Optional[bool] = None) -> int: ...
    def write_word_data(
        self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None
    ) -> None: ...
    def process_call(
        self, i2c_addr: int, register: int, value: int, force: Optional[bool] = None
    ) -> int: ...
    def read_block_data(
        self, i2c_addr: int, register: int, force: Optional[bool] = None
    ) -> list[int]: ...
    def write_block_data(
        self, i2c_addr: int, register: int, data: Sequence[int], force: Optional[bool] = None
    ) -> None: ...
    def block_process_call(
        self, i2c_addr: int, register: int, data: Sequence[int], force: Optional[bool] = None
    ) -> list[int]: ...
    def read_i2c_block_data(
        self, i2c_addr: int, register: int, length: int, force: Optional[bool] = None
    ) -> list[int]: ...
    def write_i2c_block_data(
        self, i2c_addr: int, register: int, data: Sequence[int], force: Optional[bool] = None
    ) -> None: ...
    def i2c_rdwr(self, *i2c_msgs: i2c_msg) -> None: ...
