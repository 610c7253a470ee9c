// The whole program behind main(): parse, find the adapter, run the command, map exit status.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/Confirmation.h"

namespace vorn::cli {

// args are the words after the program name; console answers the question before a write.
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Console& console);

}  // namespace vorn::cli
