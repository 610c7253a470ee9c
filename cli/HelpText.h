// The --help and --version texts.
#pragma once

#include <string>

namespace vorn::cli {

std::string HelpText();
std::string VersionText();  // "vorn-cli 1.0.0.1"

}  // namespace vorn::cli
