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
  transfer MSG...   messages as i2ctransfer takes them, carried out as one
                    transfer with repeated starts between messages:
                      {r|w}LENGTH[@ADDRESS] [DATA...]
                    LENGTH 1..255 (a write of length 0 sends the address only),
                    ADDRESS 7-bit 0x00..0x7f (later messages may omit it and keep
                    the previous one), DATA 0x00..0xff or 0..255. Prints one line
                    per read message. The last byte of each read is not
                    acknowledged.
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

Trying it against the simulator (a virtual adapter on a pseudo-terminal, with an
eeprom at 0x50, a real-time clock at 0x68 and a temperature sensor at 0x48):
  vorn-sim --link /tmp/vorn0 &
  export VORN_COM1=$(readlink /tmp/vorn0)
  vorn-cli ports
  vorn-cli scan
  kill %1

Port names:
  COMn (n = 1..4) designates $VORN_COMn when that is set and not empty, else
  /dev/ttyS(n-1): COM1 is /dev/ttyS0. Any other name is taken as a device path.
  Opening a serial port needs membership in the 'dialout' group:
    sudo usermod -aG dialout $USER   (then log in again)

Exit status:
  0  every operation succeeded (ports: the adapter was found)
  1  a bus operation failed; the message says which, and whether no reply came
     or a wrong status
  2  usage error; nothing was sent
  3  no adapter found; try 'vorn-cli ports'
  128+N  stopped by signal N (SIGINT, SIGTERM) after closing the port
)";
}

std::string VersionText() {
    return std::string("vorn-cli ") + VORN_VERSION + "\n";
}

}  // namespace vorn::cli
