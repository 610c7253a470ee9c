// Options in any order; the daemon takes no operands.
#include "i2cd/DaemonOptions.h"

#include "adapter/CommandWindow.h"
#include "i2c/OptionValues.h"

namespace vorn::i2cd {

// Walks the words once from left to right into a DaemonOptions, and ends at the first help,
// version or error, which it returns instead. So "--help" before a bad option still gives the
// help, and after it the error. VORN_WINDOW is looked at only when the whole line was good, so a
// bad value there does not get in the way of --help or --version. DaemonHelp puts its text behind
// the same usage line that main prints after an error.
ParsedDaemon ParseDaemonOptions(const std::vector<std::string>& args) {
    DaemonOptions options;
    std::size_t i = 0;
    auto valueOf = [&](std::string_view name, bool& matched) {
        return i2c::OptionValue(args, i, name, matched);
    };
    for (; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--help" || word == "-h") {
            return DaemonAction::Help;
        }
        if (word == "--version" || word == "-V") {
            return DaemonAction::Version;
        }
        if (word == "-v" || word == "--verbose") {
            options.verbose = true;
            continue;
        }
        // Tells "this option, but without a value" (matched, and an empty optional) from "another
        // option" (not matched), which goes on to the next name.
        bool matched = false;
        if (const auto port = valueOf("--port", matched); matched) {
            if (!port || port->empty()) {
                return std::string(i2c::kPortNeeded);
            }
            // A repeated option overwrites the earlier one: after "--port COM1 --port COM2" the
            // port is COM2.
            options.port = *port;
            continue;
        }
        if (const auto bus = valueOf("--bus", matched); matched) {
            // BusOption gets the optional itself, so a missing value is judged there too; it gives
            // back the number or the words of the error.
            auto number = i2c::BusOption(bus);
            if (auto* words = std::get_if<std::string>(&number)) {
                return std::move(*words);
            }
            options.bus = std::get<unsigned long>(number);
            continue;
        }
        if (const auto window = valueOf("--window", matched); matched) {
            // A missing value and one that does not parse both end as nullopt here, and share one
            // message.
            options.window = window ? ParseWindow(*window) : std::nullopt;
            if (!options.window) {
                return BadWindowMessage("--window", window.value_or(""));
            }
            continue;
        }
        if (const auto group = valueOf("--group", matched); matched) {
            if (!group || group->empty()) {
                return std::string("--group needs a group name");
            }
            options.group = *group;
            // Set even for "--group i2c": Serve gives up when a group asked for is missing, but
            // goes on without the default one.
            options.groupGiven = true;
            continue;
        }
        // A lone "-" counts as an unknown option, an empty word as an operand.
        if (!word.empty() && word[0] == '-') {
            return "unknown option '" + word + "'";
        }
        return "unexpected operand '" + word + "'";
    }
    // A bad VORN_WINDOW is refused as the other programs refuse it, unless --window stands for it.
    if (const auto& bad = WindowFromEnvironment().badValue; bad && !options.window) {
        return BadWindowMessage(kWindowVariable, *bad);
    }
    return options;
}

std::string DaemonHelp() {
    return std::string(kDaemonUsage) +
           "Serves the VORN board as the I2C bus /dev/i2c-N through CUSE, for every\n"
           "program of the machine at once, until SIGTERM, SIGINT or SIGHUP.\n"
           "\n"
           "  --port NAME   the board's port: COMn or a device path (default: COM1..COM4)\n"
           "  --bus N       the bus number (default: the lowest N no adapter or node has)\n"
           "  --group NAME  the group that may use the node, mode 0660 (default: i2c)\n"
           "  --window N    up to N commands (1 to 64) ahead of their replies; 1, the\n"
           "                default, waits for each (VORN_WINDOW sets it too)\n"
           "  -v            say each open and close of the node\n"
           "  -h, --help    this text\n"
           "  -V, --version the version\n"
           "\n"
           "Exit status: 0 after a signal; 1 no board, the bus number taken, or a failure;\n"
           "2 a bad command line; 3 no CUSE on this machine (use vorn-i2c COMMAND).\n";
}

}  // namespace vorn::i2cd
