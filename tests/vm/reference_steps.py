"""The programs every bus runs, in this order, on two i2c-stub chips at 0x50 and 0x51 (the
kernel's, or the board's stub devices), each starting with every register 0. Each step sees what
the steps before it left: the registers and the chips' pointers.

A step passes on a board's bus when its outcome (status, output, errors; the bus number written
as N) is the kernel's. Where i2c-stub cannot do what the board does, the step says why, and pins
both outcomes (kernel=, board=); where the kernel's bus needs another program for the same
transfer (i2ctransfer needs plain I2C, which i2c-stub lacks), kernel_argv names it."""

from dataclasses import dataclass
from pathlib import Path

from bus_targets import Outcome

CHIPS = (0x50, 0x51)
SMBUS2_CALLS = str(Path(__file__).resolve().parent / "smbus2_calls.py")
PYTHON = "/usr/bin/python3"  # Debian's, whose smbus2 the tests use


@dataclass(frozen=True)
class Step:
    name: str
    argv: tuple
    kernel_argv: tuple = None  # the same transfer for the kernel's bus, where argv cannot run
    needs_static: bool = False  # a program that makes its own system calls (static busybox)
    kernel: Outcome = None  # pinned outcomes, where the two differ
    board: Outcome = None
    why: str = ""


def step(name, *argv, **kwargs):
    return Step(name, tuple(argv), **kwargs)


def smbus2(name, *calls, **kwargs):
    return Step(name, (PYTHON, SMBUS2_CALLS, "{bus}", *calls), **kwargs)


def lines(*texts):
    return "".join(text + "\n" for text in texts)


I2C_FUNCS = ("I2C", "SMBus Quick Command", "SMBus Send Byte", "SMBus Receive Byte",
             "SMBus Write Byte", "SMBus Read Byte", "SMBus Write Word", "SMBus Read Word",
             "SMBus Process Call", "SMBus Block Write", "SMBus Block Read",
             "SMBus Block Process Call", "SMBus PEC", "I2C Block Write", "I2C Block Read")
STUB_LACKS = {"I2C", "SMBus Process Call", "SMBus Block Write", "SMBus Block Read",
              "SMBus Block Process Call", "SMBus PEC"}


def functionality(lacking):
    rows = [f"{name:<32} {'no' if name in lacking else 'yes'}" for name in I2C_FUNCS]
    return lines("Functionalities implemented by /dev/i2c-N:", *rows)


STEPS = (
    # The grids: quick writes and receive bytes (which move a chip's pointer on) where
    # i2cdetect uses each, read bytes everywhere (-r), quick writes everywhere (-q), all addresses.
    step("detect", "i2cdetect", "-y", "{bus}"),
    step("detect_reads", "i2cdetect", "-y", "-r", "{bus}"),
    step("detect_quick", "i2cdetect", "-y", "-q", "{bus}"),
    step("detect_all", "i2cdetect", "-y", "-a", "{bus}"),
    step("get_after_the_probes", "i2cget", "-y", "{bus}", "0x50"),
    # Bytes, words and blocks, and the pointer that each leaves behind for a receive byte.
    step("set_byte", "i2cset", "-y", "{bus}", "0x50", "0x10", "0x5a"),
    step("set_byte_read_back", "i2cset", "-y", "-r", "{bus}", "0x50", "0x11", "0xa5"),
    step("get_byte", "i2cget", "-y", "{bus}", "0x50", "0x10"),
    step("receive_after_a_byte_read", "i2cget", "-y", "{bus}", "0x50"),
    step("send_then_receive", "i2cget", "-y", "{bus}", "0x50", "0x20", "c"),
    step("set_block", "i2cset", "-y", "{bus}", "0x50", "0x30", "0x11", "0x22", "0x33", "0x44", "i"),
    step("receive_after_a_block_write", "i2cget", "-y", "{bus}", "0x50"),
    step("get_block", "i2cget", "-y", "{bus}", "0x50", "0x30", "i", "4"),
    step("receive_after_a_block_read", "i2cget", "-y", "{bus}", "0x50"),
    step("set_masked", "i2cset", "-y", "-m", "0xf0", "{bus}", "0x50", "0x10", "0xff"),
    step("set_last_register", "i2cset", "-y", "{bus}", "0x50", "0xff", "0xee"),
    step("receive_wraps_to_the_first", "i2cget", "-y", "{bus}", "0x50"),
    step("set_on_the_second_chip", "i2cset", "-y", "{bus}", "0x51", "0x01", "0x99"),
    # Whole chips, in every mode i2c-stub serves the same (words are below).
    step("dump_bytes", "i2cdump", "-y", "{bus}", "0x50", "b"),
    step("dump_receive_bytes", "i2cdump", "-y", "{bus}", "0x50", "c"),
    step("dump_blocks", "i2cdump", "-y", "{bus}", "0x50", "i"),
    step("dump_range", "i2cdump", "-y", "-r", "0x0e-0x13", "{bus}", "0x50", "b"),
    step("dump_second_chip", "i2cdump", "-y", "{bus}", "0x51", "b"),
    # Nobody at 0x52.
    step("get_absent", "i2cget", "-y", "{bus}", "0x52", "0x00"),
    step("set_absent", "i2cset", "-y", "{bus}", "0x52", "0x00", "0x01"),
    step("dump_absent", "i2cdump", "-y", "-r", "0x00-0x07", "{bus}", "0x52", "b"),
    # smbus2, one process a group.
    smbus2("smbus2_bytes_words_blocks",
           "write_byte_data 0x51 0x02 0x77", "read_byte_data 0x51 0x02",
           "write_word_data 0x51 0x20 0xbeef", "read_word_data 0x51 0x20",
           "write_i2c_block_data 0x51 0x40 1,2,3,4,5", "read_i2c_block_data 0x51 0x40 5",
           "read_byte 0x51", "write_byte 0x51 0x02", "read_byte 0x51", "read_byte 0x51",
           "write_quick 0x51", "read_byte 0x51"),
    # i2c-stub cuts a block at the last register; smbus2 shows zeros past it, as its buffer was.
    smbus2("smbus2_block_at_the_end",
           "write_i2c_block_data 0x51 0xfe 0xa1,0xa2,0xa3,0xa4",
           "read_i2c_block_data 0x51 0xf8 16", "read_byte_data 0x51 0x00"),
    # The static busybox: the daemon's node serves it, the preload never sees it.
    step("busybox_get", "/bin/busybox", "i2cget", "-y", "{bus}", "0x50", "0x10",
         needs_static=True),
    step("busybox_dump", "/bin/busybox", "i2cdump", "-y", "-r", "0x30-0x3f", "{bus}", "0x50",
         "b", needs_static=True),
    step("busybox_set", "/bin/busybox", "i2cset", "-y", "{bus}", "0x50", "0x50", "0x42",
         needs_static=True),
    # Plain I2C: the same bytes through i2ctransfer on the board as through SMBus on i2c-stub.
    step("transfer_read", "i2ctransfer", "-y", "{bus}", "w1@0x50", "0x30", "r4",
         kernel_argv=("i2cget", "-y", "{bus}", "0x50", "0x30", "i", "4")),
    step("transfer_write", "i2ctransfer", "-y", "{bus}", "w2@0x50", "0x60", "0x77",
         kernel_argv=("i2cset", "-y", "{bus}", "0x50", "0x60", "0x77")),
    step("receive_after_transfers", "i2cget", "-y", "{bus}", "0x50"),
    # Where i2c-stub is not a real adapter.
    step("functionality", "i2cdetect", "-F", "{bus}",
         kernel=Outcome(0, functionality(STUB_LACKS), ""),
         board=Outcome(0, functionality(()), ""),
         why="i2c-stub is an SMBus adapter without plain I2C, SMBus blocks, process calls or "
             "PEC; the board has them all"),
    step("transfer_on_smbus_only", "i2ctransfer", "-y", "{bus}", "w1@0x50", "0x30", "r2",
         kernel=Outcome(1, "", "Error: Adapter does not have I2C transfers capability\n"),
         board=Outcome(0, "0x11 0x22\n", ""),
         why="i2ctransfer needs plain I2C, which i2c-stub lacks"),
    step("get_block_past_the_end", "i2cget", "-y", "{bus}", "0x51", "0xf8", "i", "16",
         kernel=Outcome(0, "0x00 0x00 0x00 0x00 0x00 0x00 0xa1 0xa2\n", ""),
         board=Outcome(0, "0x00 0x00 0x00 0x00 0x00 0x00 0xa1 0xa2 0x00 0x00 0x00 0x00 0x00 "
                          "0x00 0x00 0x00\n", ""),
         why="i2c-stub shortens an I2C block that runs past its last register, and i2cget "
             "prints the count it returned; on the wire the reads go on and read 0"),
    smbus2("smbus2_absent", "read_byte_data 0x52 0x00", "write_byte 0x52 0x00",
           kernel=Outcome(0, lines("read_byte_data 0x52 0x00 -> OSError ENODEV",
                                   "write_byte 0x52 0x00 -> OSError ENODEV"), ""),
           board=Outcome(0, lines("read_byte_data 0x52 0x00 -> OSError ENXIO",
                                  "write_byte 0x52 0x00 -> OSError ENXIO"), ""),
           why="i2c-stub answers an address it has no chip for with ENODEV; an adapter whose "
               "address byte nobody acknowledges gives ENXIO, as the kernel's fault codes say"),
    # i2c-stub keeps a 16-bit word beside each byte; on the wire a word is two registers: a word
    # and the register after it differ (so the dumps come first), a word alone is the same.
    step("set_word", "i2cset", "-y", "{bus}", "0x50", "0x40", "0x1234", "w"),
    step("get_word", "i2cget", "-y", "{bus}", "0x50", "0x40", "w"),
    step("receive_after_a_word", "i2cget", "-y", "{bus}", "0x50"),
    step("word_over_two_bytes", "i2cget", "-y", "{bus}", "0x50", "0x10", "w",
         kernel=Outcome(0, "0x00fa\n", ""), board=Outcome(0, "0xa5fa\n", ""),
         why="i2c-stub's word at 0x10 keeps its own high byte; the board's is register 0x11"),
)
