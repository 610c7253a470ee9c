// The question asked before a command touches the bus, as the Linux I2C tools ask it.
#pragma once

#include <istream>
#include <optional>
#include <ostream>

#include "cli/CliOptions.h"

namespace vorn::cli {

// Where the question is answered.
struct Console {
    std::istream& in;
    bool interactive = false;  // standard input is a terminal
};

// Without -y: set asks "Continue? [y/N]" and is refused when standard input is not a
// terminal; get and dump ask "Continue? [Y/n]" on a terminal and go ahead without one.
// nullopt to go ahead, else the exit status (2: nothing was sent).
std::optional<int> ConfirmBusAccess(const Invocation& invocation, const Console& console,
                                    std::ostream& err);

}  // namespace vorn::cli
