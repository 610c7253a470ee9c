// Writes a parsed command line back as words, for checking that accepted input round-trips.
#pragma once

#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace vorn::fuzz {

// Canonical words for a command invocation (not help or version): the port option, the command,
// its flags and operands in 0x-hex.
std::vector<std::string> WordsFor(const cli::Invocation& invocation);

// Equal in everything the commands use; a transfer message's text (as typed) is left out.
bool SameCommand(const cli::Invocation& a, const cli::Invocation& b);

}  // namespace vorn::fuzz
