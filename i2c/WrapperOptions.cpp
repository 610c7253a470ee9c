// Options up to the first word that is not one (or "--"); the rest is the command.
#include "i2c/WrapperOptions.h"

#include <charconv>
#include <cmath>

#include "adapter/CommandWindow.h"
#include "i2c/OptionValues.h"

namespace vorn::i2c {
namespace {

// Seconds as a plain decimal (fractions allowed) into milliseconds; nullopt out of range.
std::optional<long> ParseWait(const std::string& text) {
    double seconds = -1;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(seconds >= 0 && seconds <= kMaxWaitSeconds)) {
        return std::nullopt;
    }
    return std::lround(seconds * 1000);
}

}  // namespace

ParsedWrapper ParseWrapperOptions(const std::vector<std::string>& args) {
    WrapperOptions options;
    std::size_t i = 0;
    auto valueOf = [&](std::string_view name, bool& matched) {
        return OptionValue(args, i, name, matched);
    };
    for (; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (word.empty() || word[0] != '-') {
            break;
        }
        if (word == "--help" || word == "-h") {
            return WrapperAction::Help;
        }
        if (word == "--version" || word == "-V") {
            return WrapperAction::Version;
        }
        if (word == "-v" || word == "--verbose") {
            options.verbose = true;
            continue;
        }
        bool matched = false;
        if (const auto port = valueOf("--port", matched); matched) {
            if (!port || port->empty()) {
                return std::string(kPortNeeded);
            }
            options.port = *port;
            continue;
        }
        if (const auto bus = valueOf("--bus", matched); matched) {
            auto number = BusOption(bus);
            if (auto* words = std::get_if<std::string>(&number)) {
                return std::move(*words);
            }
            options.bus = std::get<unsigned long>(number);
            continue;
        }
        if (const auto wait = valueOf("--wait", matched); matched) {
            const std::optional<long> ms = wait ? ParseWait(*wait) : std::nullopt;
            if (!ms) {
                return "--wait needs a number of seconds, 0 to 86400" +
                       (wait ? ", not '" + *wait + "'" : std::string());
            }
            options.waitMs = ms;
            continue;
        }
        if (const auto window = valueOf("--window", matched); matched) {
            options.window = window ? ParseWindow(*window) : std::nullopt;
            if (!options.window) {
                return BadWindowMessage("--window", window.value_or(""));
            }
            continue;
        }
        return "unknown option '" + word + "'";
    }
    if (const WindowSetting& fromEnvironment = WindowFromEnvironment();
        !options.window && fromEnvironment.badValue) {
        return BadWindowMessage(kWindowVariable, *fromEnvironment.badValue);
    }
    options.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (options.command.empty()) {
        return std::string("no command to run");
    }
    return options;
}

std::string WrapperHelp() {
    return "Usage: vorn-i2c [--port NAME] [--bus N] [--wait SECONDS] [--window N] [-v]\n"
           "                COMMAND [ARG...]\n"
           "Runs COMMAND with the VORN board as the I2C bus /dev/i2c-N, for i2c-tools,\n"
           "smbus2 and every program that speaks Linux's i2c-dev.\n"
           "\n"
           "  --port NAME     the board's port: COMn or a device path\n"
           "                  (default: COM1..COM4)\n"
           "  --bus N         the bus number (default: the lowest N without a /dev/i2c-N)\n"
           "  --wait SECONDS  wait up to SECONDS (0 to 86400) for a board another program\n"
           "                  holds\n"
           "  --window N      up to N commands (1 to 64) ahead of their replies; 1, the\n"
           "                  default, waits for each (VORN_WINDOW sets it too)\n"
           "  -v, --verbose   say which bus the board is\n"
           "  -h, --help      this text\n"
           "  -V, --version   the version\n"
           "\n"
           "COMMAND finds the number in VORN_I2C_BUS. Exit status: COMMAND's; 2 for a bad\n"
           "command line, 126 when COMMAND cannot run, 127 when it is not found.\n";
}

}  // namespace vorn::i2c
