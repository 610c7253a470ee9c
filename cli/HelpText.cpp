// Usage, commands with examples against vorn-sim, exit statuses, port names.
#include "cli/HelpText.h"

namespace vorn::cli {

std::string HelpText() {
    return R"(Usage: vorn-cli [--port NAME] COMMAND [ARGUMENTS...]
       vorn-cli --help | --version

Drives a 2-Wire (I2C-style) bus through the VORN adapter board on a serial port.
Without --port, COM1 to COM4 are searched in this order and the first port whose
adapter answers is used; with --port, only that port is tried.

Options:
  -p, --port NAME   COM1..COM4, or a device path such as /dev/ttyUSB0
  -h, --help        show this text
  -V, --version     show the version

Commands:
  ports             what the search found on each port it tried
                      vorn-cli ports
  scan [--list]     probe every 8-bit address 0x00..0xfe (start, address, stop)
                    and print the grid of 7-bit addresses as i2cdetect does:
                    an address where a device acknowledged, -- where none did,
                    XX where the adapter gave no reply at all.
                    --list prints the found 8-bit addresses in one line instead.
                      vorn-cli scan
                      vorn-cli scan --list
  transfer [--ten-bit] MSG...
                    messages as i2ctransfer takes them, carried out as one
                    transfer with repeated starts between messages:
                      {r|w}LENGTH[@ADDRESS] [DATA...]
                    LENGTH 1..255 (a write of length 0 sends the address only),
                    ADDRESS 7-bit 0x00..0x7f, with --ten-bit 10-bit 0x000..0x3ff
                    (later messages may omit it and keep the previous one), DATA
                    0x00..0xff or 0..255. Prints one line per read message. The
                    last byte of each read is not acknowledged. -y and -a are
                    taken as i2ctransfer takes them; transfer asks nothing.
                      vorn-cli transfer w2@0x50 0x00 0x10   (eeprom: write 0x10 at 0)
                      vorn-cli transfer w1@0x50 0x00 r8     (eeprom: read 8 from 0)
                      vorn-cli transfer w1@0x68 0x00 r7     (rtc: read the clock)
                      vorn-cli transfer r2@0x48             (temperature sensor)
  raw OP...         the adapter's own operations in the order given, bytes as
                    they go on the wire (8-bit addresses):
                      start, stop, reset, write HH, read-ack, read-nack
                    every operation is carried out whatever became of the ones
                    before; one line of outcome each.
                      vorn-cli raw start write a0 write 00 start write a1 read-nack stop
  get [-y] [-a] [--ten-bit] ADDR [REG [MODE]]
                    read a register as i2cget does and print it (0x5a, a word
                    0x1234). Without REG: start, address+R, one byte, stop (the
                    device sends from wherever it points). With REG: start,
                    address+W, REG, repeated start, address+R, read, stop. MODE:
                      b  one byte (the default)
                      w  a word, low byte first as SMBus sends it: the first byte
                         read is acknowledged, the second not
                      c  REG written and a stop, then the read on its own
                      vorn-cli get -y 0x50 0x10      (eeprom: the byte at 0x10)
                      vorn-cli get -y 0x68 0x00      (rtc: seconds, in BCD)
                      vorn-cli get -y 0x48 0x00 w    (sensor: temperature; it sends
                                                      MSB first, so 25.0 C is 0x0019)
  set [-y] [-a] [-r] [--ten-bit] ADDR REG VALUE [MODE]
                    write a register as i2cset does: start, address+W, REG, the
                    value, stop. MODE b (a byte, the default) or w (a word
                    0..0xffff, low byte first). -r reads the register back and
                    compares ("Value 0x42 written, readback matched"; a mismatch
                    is exit 1). A device busy with the write (an eeprom's write
                    cycle) is asked again for up to 100 ms before the read-back.
                      vorn-cli set -y 0x50 0x10 0x42       (eeprom: 0x42 at 0x10)
                      vorn-cli set -y -r 0x68 0x08 0x5a    (rtc: RAM byte at 0x08)
                      vorn-cli set -y 0x48 0x03 0x0050 w   (sensor: limit 80.0 C,
                                                            bytes 50 00: MSB first)
  dump [-y] [-a] [-s] [--ten-bit] ADDR [FIRST LAST]
                    the registers FIRST..LAST (default 0x00..0xff) in i2cdump's
                    grid with the text column; cells outside the range are blank,
                    XX marks a register whose read failed (exit 1). Each register
                    is read in a transaction of its own, as get does; -s reads
                    them in one: start, address+W, FIRST, repeated start,
                    address+R, read with ACK up to LAST, NACK on LAST, stop (the
                    eeprom's sequential read).
                      vorn-cli dump -y -s 0x50           (eeprom: all 256 bytes)
                      vorn-cli dump -y 0x68 0x00 0x3f    (rtc: time, control, RAM)

ADDR for get, set and dump is a 7-bit address 0x08..0x77 as the Linux I2C tools
take it; -a allows 0x00..0x7f. With --ten-bit it is a 10-bit address 0x000..0x3ff,
sent as 11110xx0 (xx = its bits 9..8) and its low byte; a read after a repeated
start sends 11110xx1 alone when the device was just addressed, else the whole
address first. Numbers are 0x-hex or decimal.

Before it touches the bus, set asks "Continue? [y/N]" and get and dump ask
"Continue? [Y/n]"; -y skips the question. When standard input is not a terminal,
set without -y is refused (exit 2, nothing sent) and get and dump go ahead.

Trying it against the simulator (a virtual adapter on a pseudo-terminal, with an
eeprom at 0x50 with 256 bytes in 8-byte pages, a real-time clock at 0x68 with BCD
time registers 0..6 and RAM 0x08..0x3f, and a temperature sensor at 0x48 whose
register 0 holds the temperature, two bytes MSB first):
  vorn-sim --link /tmp/vorn0 --device-10bit eeprom@2a5 &
  export VORN_COM1=$(readlink /tmp/vorn0)
  vorn-cli ports
  vorn-cli scan
  vorn-cli dump -y 0x68 0 6
  vorn-cli get -y --ten-bit 0x2a5 0x00   (the 10-bit eeprom)
  kill %1

Port names:
  COMn (n = 1..4) designates $VORN_COMn when that is set and not empty, else the
  n-th serial device present: onboard UARTs, then USB converters (ttyUSB, ttyACM),
  then the rest; kernel consoles never. 'vorn-cli ports' shows the mapping. Any
  other name is taken as a device path, of any length (/dev/serial/by-id/...).
  Opening a serial port needs membership in the 'dialout' group:
    sudo usermod -aG dialout $USER   (then log in again)

Exit status:
  0  every operation succeeded (ports: the adapter was found)
  1  a bus operation failed; the message says which, and whether no reply came
     or a wrong status
  2  usage error, or a write not confirmed; nothing was sent
  3  no adapter found; try 'vorn-cli ports'
  128+N  stopped by signal N (SIGINT, SIGTERM) after closing the port
)";
}

std::string VersionText() {
    return std::string("vorn-cli ") + VORN_VERSION + "\n";
}

}  // namespace vorn::cli
