// vorn-i2cd's command line: [--port NAME] [--bus N] [--group NAME] [--window N] [-v].
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vorn::i2cd {

inline constexpr const char* kDefaultGroup = "i2c";  // Debian's i2c-tools gives /dev/i2c-* to it

struct DaemonOptions {
    std::optional<std::string> port;
    std::optional<unsigned long> bus;
    std::string group = kDefaultGroup;
    bool groupGiven = false;
    bool verbose = false;
    std::optional<int> window;  // --window N: commands ahead of their replies
};

enum class DaemonAction { Help, Version };

// The options, an action, or what is wrong with the line (the words of a usage error, without
// the program's name).
using ParsedDaemon = std::variant<DaemonOptions, DaemonAction, std::string>;

ParsedDaemon ParseDaemonOptions(const std::vector<std::string>& args);

inline constexpr const char* kDaemonUsage =
    "Usage: vorn-i2cd [--port NAME] [--bus N] [--group NAME] [--window N] [-v]\n";

std::string DaemonHelp();

}  // namespace vorn::i2cd
