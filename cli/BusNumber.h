// The Linux I2C tools' bus number (i2cget -y 1 0x50), which vorn-cli does not take: the board is
// the bus, and --port picks the board.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/commands/Commands.h"

namespace vorn::cli {

// parse(words); when it refuses them and their first operand looks like a bus number ("1",
// "i2c-1"), the refusal says so instead, with the line without it where that line parses. withValue
// holds the command's flags that take a value (their value is no operand).
ParsedCommand ParseWithoutBusNumber(std::string_view command, std::span<const std::string> words,
                                    std::string_view withValue,
                                    ParsedCommand (*parse)(std::span<const std::string> words));

}  // namespace vorn::cli
