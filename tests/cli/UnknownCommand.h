// A command name that no command registered, whatever commands there are.
#pragma once

#include <string>

#include "cli/commands/Commands.h"

namespace vorn::test {

// Every registered name joined after "no": longer than each of them, so it is none of them.
inline std::string UnknownCommand() {
    std::string name = "no";
    for (const cli::CommandEntry* entry : cli::CommandTable()) {
        name += "-";
        name += entry->name;
    }
    return name;
}

}  // namespace vorn::test
