"""smbus2, py-smbus and python-periphery through vorn-i2c, unchanged: values, errors with their
errno, several objects and threads on one board, and the bytes on the wire."""

import json

SCRIPT_HEAD = "import json, errno, threading\n"


def run_python(board, script):
    result = board.run("/usr/bin/python3", "-c", SCRIPT_HEAD + script)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout)


def test_smbus2_calls_give_the_values_and_the_wire(board):
    got = run_python(board, """
from smbus2 import SMBus, i2c_msg
with SMBus(0) as bus:
    bus.write_byte_data(0x68, 0x08, 0x5a)
    bus.write_word_data(0x68, 0x09, 0x1234)
    bus.write_i2c_block_data(0x68, 0x0b, [1, 2, 3])
    bus.write_block_data(0x68, 0x10, [7, 8])
    write, read = i2c_msg.write(0x68, [0x08]), i2c_msg.read(0x68, 3)
    bus.i2c_rdwr(write, read)
    print(json.dumps({
        "byte": bus.read_byte_data(0x68, 0x08),
        "word": bus.read_word_data(0x68, 0x09),
        "block": bus.read_i2c_block_data(0x68, 0x0b, 3),
        "smbus block": bus.read_block_data(0x68, 0x10),
        "rdwr": list(read),
        "process call": bus.process_call(0x68, 0x20, 0xabcd),
    }))
""")
    assert got == {"byte": 0x5A, "word": 0x1234, "block": [1, 2, 3], "smbus block": [7, 8],
                   "rdwr": [0x5A, 0x34, 0x12], "process call": 0}
    transactions = [t.strip() for t in board.wire().split(" P")]
    assert transactions[:6] == ["S Wd0 W08 W5a", "S Wd0 W09 W34 W12", "S Wd0 W0b W01 W02 W03",
                                "S Wd0 W10 W02 W07 W08", "S Wd0 W08 S Wd1 R+ R+ R-",
                                "S Wd0 W08 S Wd1 R-"]


def test_smbus2_errors_carry_the_kernels_errno(board):
    got = run_python(board, """
from smbus2 import SMBus
out = {}
with SMBus(0) as bus:
    for name, call in [("absent", lambda: bus.read_byte_data(0x51, 0)),
                       ("quick absent", lambda: bus.write_quick(0x51))]:
        try:
            call()
            out[name] = "no error"
        except OSError as error:
            out[name] = errno.errorcode[error.errno]
    bus.write_byte_data(0x68, 0x08, 0x21)  # a block count the SMBus allows not
    try:
        bus.read_block_data(0x68, 0x08)
    except OSError as error:
        out["long block"] = errno.errorcode[error.errno]
    bus.write_i2c_block_data(0x68, 0x08, [0x5a, 0xb2])  # a byte and the PEC of its read
    bus.pec = True
    out["pec read"] = bus.read_byte_data(0x68, 0x08)
    bus.write_byte_data(0x68, 0x0a, 0x5a)  # written with its PEC: 0x0b holds that one
    try:
        bus.read_byte_data(0x68, 0x0a)
    except OSError as error:
        out["bad pec"] = errno.errorcode[error.errno]
try:
    SMBus(7)
except OSError as error:
    out["other bus"] = errno.errorcode[error.errno]
print(json.dumps(out))
""")
    assert got == {"absent": "ENXIO", "quick absent": "ENXIO", "long block": "EPROTO",
                   "pec read": 0x5A, "bad pec": "EBADMSG", "other bus": "ENOENT"}


def test_several_objects_and_threads_share_one_board(board):
    got = run_python(board, """
from smbus2 import SMBus
clock, eeprom = SMBus(0), SMBus(0)
clock.write_byte_data(0x68, 0x08, 0x5a)
wrong = []
def reader(bus, address, expected):
    for _ in range(25):
        value = bus.read_byte_data(address, 0x08)
        if value != expected:
            wrong.append(value)
threads = [threading.Thread(target=reader, args=(clock, 0x68, 0x5a)),
           threading.Thread(target=reader, args=(eeprom, 0x50, 0xff))]
for thread in threads: thread.start()
for thread in threads: thread.join()
clock.close()
after_one_close = eeprom.read_byte_data(0x68, 0x08)
eeprom.close()
print(json.dumps({"wrong": wrong, "after one close": after_one_close}))
""")
    assert got == {"wrong": [], "after one close": 0x5A}
    transactions = [t.strip() for t in board.wire().split(" P") if t.strip()]
    assert len(transactions) == 52
    assert set(transactions[1:]) == {"S Wd0 W08 S Wd1 R-", "S Wa0 W08 S Wa1 R-"}
    assert board.lines().count("open") == 1, "one search for every object of the process"


def test_py_smbus_and_periphery(board):
    got = run_python(board, """
import smbus
from periphery import I2C
bus = smbus.SMBus(0)
bus.write_byte_data(0x68, 0x08, 0x5a)
value = bus.read_byte_data(0x68, 0x08)
block = bus.read_i2c_block_data(0x68, 0x08, 2)
try:
    bus.read_byte(0x51)
    absent = "no error"
except OSError as error:
    absent = errno.errorcode[error.errno]
bus.close()
i2c = I2C("/dev/i2c-0")
messages = [I2C.Message([0x08]), I2C.Message([0, 0], read=True)]
i2c.transfer(0x68, messages)
try:
    i2c.transfer(0x51, [I2C.Message([0])])
    periphery_absent = "no error"
except I2C.__module__ and Exception as error:
    periphery_absent = type(error).__name__ + " " + errno.errorcode.get(error.errno, "?")
i2c.close()
print(json.dumps({"smbus": [value, block, absent], "periphery": messages[1].data,
                  "periphery absent": periphery_absent}))
""")
    assert got["smbus"] == [0x5A, [0x5A, 0], "ENXIO"]
    assert got["periphery"] == [0x5A, 0]
    assert got["periphery absent"] == "I2CError ENXIO"


def test_a_forked_child_leaves_the_parents_board_alone(board):
    got = run_python(board, """
import os
from smbus2 import SMBus
bus = SMBus(0)
bus.write_byte_data(0x68, 0x08, 0x5a)
to_child, to_parent = os.pipe(), os.pipe()
pid = os.fork()
if pid == 0:
    out = []
    try:
        bus.read_byte_data(0x68, 0x08)
        out.append("inherited works")
    except OSError as error:
        out.append(errno.errorcode[error.errno])
    bus.close()  # the child's copy only
    try:
        SMBus(0)
        out.append("opened while held")
    except OSError as error:
        out.append(errno.errorcode[error.errno])
    os.write(to_parent[1], b"t")
    os.read(to_child[0], 1)
    with SMBus(0) as own:
        out.append(own.read_byte_data(0x68, 0x08))
    os.write(to_parent[1], json.dumps(out).encode())
    os._exit(0)
os.read(to_parent[0], 1)
parent = bus.read_byte_data(0x68, 0x08)
bus.close()
os.write(to_child[1], b"g")
_, status = os.waitpid(pid, 0)
print(json.dumps({"parent": parent, "child": json.loads(os.read(to_parent[0], 4096)),
                  "status": status}))
""")
    assert got == {"parent": 0x5A, "child": ["ENODEV", "EBUSY", 0x5A], "status": 0}
    # The parent's open and close, then the child's own: never the parent's port closed by the
    # child.
    lines = board.released()
    assert (lines.count("open"), lines.count("close")) == (2, 2)
