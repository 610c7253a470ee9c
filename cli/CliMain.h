// The whole program behind main(): parse, find the adapter, run the command, map exit status.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace vorn::cli {

// args are the words after the program name.
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vorn::cli
