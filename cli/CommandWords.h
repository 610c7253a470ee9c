// A command's own words split into its flags (-y, -a, ..., --ten-bit) and its operands.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

struct CommandWords {
    std::string flags;  // the one-letter flags given, as in "-y -a" or "-ya"
    bool tenBit = false;
    std::vector<std::string> operands;

    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

// Flags may stand anywhere among the operands, as getopt lets them for the Linux I2C tools;
// "--" ends them. known holds the letters this command takes. Throws UsageError for others.
CommandWords SplitCommandWords(std::string_view command, std::span<const std::string> words,
                               std::string_view known);

}  // namespace vorn::cli
