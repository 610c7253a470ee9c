// vorn-i2c's command line: [--port NAME] [--bus N] [--wait SECONDS] [-v] COMMAND [ARG...].
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn::i2c {

struct WrapperOptions {
    std::optional<std::string> port;
    std::optional<unsigned long> bus;
    bool verbose = false;
    std::optional<long> waitMs;  // --wait SECONDS, in milliseconds
    std::optional<int> window;   // --window N: commands ahead of their replies
    std::vector<std::string> command;  // COMMAND and its arguments, never empty
};

enum class WrapperAction { Help, Version };

// The options, an action that needs no command, or what is wrong with the line (the words of a
// usage error, without the program's name).
using ParsedWrapper = std::variant<WrapperOptions, WrapperAction, std::string>;

ParsedWrapper ParseWrapperOptions(const std::vector<std::string>& args);

std::string WrapperHelp();

}  // namespace vorn::i2c
