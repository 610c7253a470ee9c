"""A C program on libi2c and raw I2C_RDWR through vorn-i2c: its descriptor, its values, its
errors, and the bytes on the wire."""

import os

import pytest

CLIENT = os.environ.get("VORN_C_CLIENT")


@pytest.mark.skipif(CLIENT is None, reason="libi2c-dev is not installed")
def test_the_c_client_gets_what_a_real_bus_gives(board):
    result = board.run(CLIENT, "0")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == [
        "descriptor: above the standard streams, fstat works, close-on-exec",
        "funcs: i2c yes, 10-bit yes, block read yes",
        "byte data: 5a",
        "block: 11 22 33",
        "i2c block: 5a 03 11 22 33",
        "rdwr: 2 messages, 5a 03",
        "write: 1, read: 1, 11",
        "after close, the copy: 5a",
        "absent: -6 No such device or address",  # libi2c gives -errno
        "unknown ioctl: -1 Inappropriate ioctl for device",
        "closed: -9 Bad file descriptor",
        "others: -1 No such file or directory, -1 Bad file descriptor, /dev/null reads 0",
    ]
    transactions = [t.strip() for t in board.wire().split(" P") if t.strip()]
    assert transactions == [
        "S Wd0 W08 W5a", "S Wd0 W08 S Wd1 R-", "S Wd0 W09 W03 W11 W22 W33",
        "S Wd0 W09 S Wd1 R+ R+ R+ R-", "S Wd0 W08 S Wd1 R+ R+ R+ R+ R-",
        "S Wd0 W08 S Wd1 R+ R-", "S Wd0 W0a", "S Wd1 R-", "S Wd0 W08 S Wd1 R-", "S Wa3"]
