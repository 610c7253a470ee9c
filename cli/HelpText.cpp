// Usage, commands with examples against vorn-sim, exit statuses, port names.
#include "cli/HelpText.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/WrapText.h"

namespace vorn::cli {

namespace {

constexpr std::size_t kHelpColumn = 20;  // where a command's help starts on its synopsis line

// Every line of help, indented by indent, its prose filled to the terminal's width. A block of
// lines written with their own indentation (examples, tables) moves left as a whole as far as
// its widest line needs, keeping kExampleIndent at least.
std::string Indented(std::string_view help, std::size_t indent) {
    constexpr std::size_t kExampleIndent = 2;
    // The prose is filled to what the indent leaves of the width. The subtraction is unsigned, so
    // indent must stay below kTerminalColumns; the callers here pass 2 and kHelpColumn.
    const std::string text = base::WrapText(help, base::kTerminalColumns - indent);
    // These are views into text, which therefore has to stay alive and unchanged until the result
    // is built.
    std::vector<std::string_view> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        // Without a further newline find gives npos, and min turns that into the end of the text,
        // so a last line without one is still taken. A newline at the very end adds no empty line.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        lines.push_back(std::string_view(text).substr(begin, end - begin));
        begin = end + 1;
    }
    std::string indented;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t blockEnd = i;
        std::size_t widest = 0;
        // A block is a run of lines that start with a space. An empty line does not, so it ends
        // the block, and the examples on either side of it are shifted independently.
        while (blockEnd < lines.size() && lines[blockEnd].starts_with(' ')) {
            widest = std::max(widest, lines[blockEnd].size());
            ++blockEnd;
        }
        if (blockEnd == i) {  // a line of prose, or an empty one
            // Empty lines get no indent, which would only be trailing spaces.
            indented += (lines[i].empty() ? std::string() : std::string(indent, ' ')) +
                        std::string(lines[i]) + '\n';
            ++i;
            continue;
        }
        // The inner min keeps the unsigned subtraction from wrapping around: a line as wide as the
        // terminal or wider leaves a room of 0.
        const std::size_t room = base::kTerminalColumns - std::min(widest, base::kTerminalColumns);
        // Taking 80 columns and an indent of 20 as an example, a widest line of 50 leaves room for
        // 30 and the block stays at 20; one of 70 moves it to 10; one of 79 would leave 1, so
        // kExampleIndent holds it at 2 and that line runs over the edge. One indent for the whole
        // block keeps its columns aligned.
        const std::size_t blockIndent = std::max(kExampleIndent, std::min(indent, room));
        for (; i < blockEnd; ++i) {
            indented += std::string(blockIndent, ' ') + std::string(lines[i]) + '\n';
        }
    }
    return indented;
}

// "  scan [--list]     probe ..." when the synopsis leaves room, else the help below it.
std::string CommandsPart() {
    std::string part;
    for (const CommandEntry* entry : CommandTable()) {
        std::string synopsis = "  " + std::string(entry->synopsis);
        // The 2 keeps at least two spaces between synopsis and help. "scan [--list]" needs 2 + 13
        // + 2 = 17 columns and fits; a synopsis of more than 16 characters gets its help on the
        // lines below.
        if (synopsis.size() + 2 <= kHelpColumn) {
            synopsis.resize(kHelpColumn, ' ');
            // The padded synopsis takes the place of the first line's indent, which substr cuts
            // off. That holds only if the help begins with a non-empty line of prose: an example
            // block may be indented by less, and the cut would then eat its text.
            part += synopsis + Indented(entry->help, kHelpColumn).substr(kHelpColumn);
        } else {
            part += synopsis + '\n' + Indented(entry->help, kHelpColumn);
        }
    }
    return part;
}

// HelpText prints this as it stands, without WrapText, so its line breaks and widths have to be
// kept by hand. It ends with the "Commands:" heading because the output of CommandsPart follows
// directly.
constexpr std::string_view kIntroduction =
    R"(Usage: vorn-cli [--port NAME] [--wait SECONDS] [--window N] [--trace] [--json]
                COMMAND [ARGUMENTS...]
       vorn-cli --help | --version

Drives a 2-Wire (I2C-style) bus through the VORN adapter board on a serial port.
Without --port, COM1 to COM4 are searched in this order and the first port whose
adapter answers is used; with --port, only that port is tried. The board is the
bus: the commands take no I2C bus number (vorn-cli get -y 0x50 0x10, where
i2cget takes i2cget -y 1 0x50 0x10). --port, -p, --wait, --window, --trace and
--json may also follow the command (vorn-cli get -y 0x50 0x10 --port COM2); -V
stands anywhere.

Options:
  -p, --port NAME   COM1..COM4, or a device path such as /dev/ttyUSB0
      --wait SECONDS
                    wait up to SECONDS (0 to 86400) for a board that another
                    program holds, in line with the others waiting for it
      --window N    up to N commands (1 to 64) on the line ahead of their
                    replies; 1, the default, waits for each (VORN_WINDOW sets
                    it too); a lost reply means one at a time from there on
  -v, --trace       every exchange with the adapter on standard error as it
                    ends: bytes sent, bytes received (or none), the time it
                    took, the verdict:
                    a1 a0 -> b1     0.6 ms  write a0: ok
                    after the search's own line for each port it tried
      --json        the command's result as one JSON document on standard
                    output (its shape: vorn-cli(1)); messages still go to
                    standard error
  -h, --help        show this text
  -V, --version     show the version

Commands:
)";

// The answers and exit statuses told here restate what ConfirmBusAccess and ExitCodes.h do, so a
// change there needs one here. As an example of the 10-bit form, 0x2a5 has bits 9..8 = 10, so a
// write sends 11110100 (0xf4) and then 0xa5.
constexpr std::string_view kDetails =
    R"(ADDR for get, set and dump is a 7-bit address 0x08..0x77 as the Linux I2C tools
take it; -a allows 0x00..0x7f. With --ten-bit it is a 10-bit address 0x000..0x3ff,
sent as 11110xx0 (xx = its bits 9..8) and its low byte; a read after a repeated
start sends 11110xx1 alone when the device was just addressed, else the whole
address first. Numbers are 0x-hex or decimal.

Before it touches the bus, set and transfer ask "Continue? [y/N]" and get and
dump ask "Continue? [Y/n]"; -y skips the question. When standard input is not a
terminal, set and transfer without -y are refused (exit 2, nothing sent) and get
and dump go ahead.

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
  n-th serial device present: onboard UARTs, then USB converters (ttyUSB,
  ttyACM), then the rest; kernel consoles never. 'vorn-cli ports' shows the
  mapping. Any other name is taken as a device path, of any length
  (/dev/serial/by-id/...).
  Opening a serial port needs membership in the 'dialout' group:
    sudo usermod -aG dialout $USER   (then log in again)

Exit status:
  0  every operation succeeded (ports: the adapter was found)
  1  a bus operation failed; the message says which, and whether no reply came
     or a wrong status; or the serial device is gone, or the output could not
     be written
  2  usage error, or a write not confirmed; nothing was sent
  3  no adapter found; try 'vorn-cli ports'
  128+N  stopped by signal N (SIGINT, SIGTERM, SIGHUP, SIGPIPE) after a stop to
     release the bus and closing the port
)";

}  // namespace

std::string HelpText() {
    return std::string(kIntroduction) + CommandsPart() + '\n' +
           base::WrapText(kDetails, base::kTerminalColumns);
}

// A usage line broken to the terminal's width between words, never inside a bracket
// ("[-m MASK]"), the later lines under the first word after "Usage: vorn-cli ".
std::string WrappedUsage(std::string_view usage) {
    constexpr std::size_t kContinuation = std::string_view("Usage: vorn-cli ").size();
    std::string wrapped;
    std::string line;
    std::size_t at = 0;
    while (at < usage.size()) {
        // One word: up to a space outside brackets.
        std::size_t end = at;
        // The depth count lets spaces inside brackets pass: in "[--port NAME]" it is 1 at the
        // space and back to 0 after "]", so the next space ends the word. Nested brackets stay
        // whole too; an unclosed one would take the rest of the line with it.
        for (int depth = 0; end < usage.size() && (depth > 0 || usage[end] != ' '); ++end) {
            depth += usage[end] == '[' ? 1 : usage[end] == ']' ? -1 : 0;
        }
        const std::string_view word = usage.substr(at, end - at);
        at = end + 1;
        // The 1 is the space put before the word. A word too long for a line of its own is not
        // split but runs over the width.
        if (!line.empty() && line.size() + 1 + word.size() > base::kTerminalColumns) {
            wrapped += line + '\n';
            // One space less than the 16 characters of "Usage: vorn-cli ", because the append
            // below adds a separating space to any line that is not empty; the word then starts
            // right under the first one.
            line = std::string(kContinuation - 1, ' ');
        }
        line += (line.empty() ? "" : " ") + std::string(word);
    }
    // The loop stores a line only when the next word no longer fits, so the last one is still
    // pending here.
    return wrapped + line + '\n';
}

// The synopsis goes through WrappedUsage together with the global options, so both break by the
// same bracket rule. The help's indent of 2 equals kExampleIndent, so prose and example blocks
// start from the same indent, however wide the examples are.
std::string CommandHelpText(const CommandEntry& entry) {
    return WrappedUsage(
               "Usage: vorn-cli [--port NAME] [--wait SECONDS] [--window N] [--trace] "
               "[--json] " +
               std::string(entry.synopsis)) +
           "\n" + Indented(entry.help, 2) +
           "\n'vorn-cli --help' tells the port names and exit statuses.\n";
}

std::string VersionText() {
    return std::string("vorn-cli ") + VORN_VERSION + "\n";
}

}  // namespace vorn::cli
