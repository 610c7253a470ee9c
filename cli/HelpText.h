// The --help and --version texts.
#pragma once

#include <string>

#include "cli/commands/Commands.h"

namespace vorn::cli {

// The whole text, its commands part made from the command table.
std::string HelpText();
// One command's synopsis and help: vorn-cli COMMAND --help.
std::string CommandHelpText(const CommandEntry& entry);
std::string VersionText();  // "vorn-cli 1.0.0.1"

}  // namespace vorn::cli
