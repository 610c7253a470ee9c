// The command line of vorn-sim, parsed into a configuration.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "sim/SimConfig.h"

namespace vorn::sim {

inline constexpr std::string_view kSimVersion = "vorn-sim 1.0.0.1";

enum class SimAction { Run, Help, Version };

struct SimArguments {
    SimAction action = SimAction::Run;
    SimConfig config;
};

struct ParseError {
    std::string message;
};

// argv[0] is the program name; the rest are options.
std::variant<SimArguments, ParseError> ParseSimArguments(int argc, const char* const argv[]);

// The --help text.
std::string_view SimUsage();

}  // namespace vorn::sim
