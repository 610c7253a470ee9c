// The whole command line parsed up front: global options, the command and its operands.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/commands/Commands.h"

namespace vorn::cli {

struct Invocation {
    bool help = false;
    bool version = false;
    // COMMAND --help: that command's help alone.
    const CommandEntry* helpCommand = nullptr;
    std::optional<std::string> port;  // --port NAME: only this port is tried
    bool trace = false;               // -v, --trace: every exchange on standard error
    bool json = false;                // --json: the result as one JSON document
    // --wait SECONDS: how long to wait for a board another process holds (0: fail at once).
    std::chrono::milliseconds wait{0};
    // --window N: commands on the line ahead of their replies; none given: VORN_WINDOW's.
    std::optional<int> window;
    Request request;
    bool assumeYes = false;  // -y: get, set and dump ask no question
};

// args are the words after the program name. Throws UsageError for anything malformed, so
// that nothing is sent and no port is searched before the whole line is known to be good.
Invocation ParseCommandLine(std::span<const std::string> args);

// For a line that could not be parsed as a whole: the command it names (nullptr when none is
// known), and whether it asks for --json.
const CommandEntry* CommandNamedIn(std::span<const std::string> args);
bool AsksForJson(std::span<const std::string> args);

}  // namespace vorn::cli
