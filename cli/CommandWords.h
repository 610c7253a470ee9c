// A command's own words split into its flags (-y, -a, ..., --ten-bit) and its operands.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

struct CommandWords {
    std::string flags;  // the one-letter flags given, as in "-y -a" or "-ya"
    bool tenBit = false;
    std::vector<std::string> operands;
    // The values of the flags that take one (set's -m MASK, dump's -r FIRST-LAST).
    std::map<char, std::string> values;

    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

// Flags may stand anywhere among the operands, as getopt lets them for the Linux I2C tools;
// "--" ends them. known holds the letters this command takes, withValue those of them that take
// a value, as "-m 0x0f" or "-m0x0f" (in a cluster, the last letter). Throws UsageError for others,
// a missing value, or a flag given twice with a value.
CommandWords SplitCommandWords(std::string_view command, std::span<const std::string> words,
                               std::string_view known, std::string_view withValue = {});

}  // namespace vorn::cli
