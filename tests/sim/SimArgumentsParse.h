// vorn-sim's command line parsed as main parses it, and the settings and messages the
// command-line tests look at.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/SimArguments.h"

namespace vorn::sim::test {

// args without the program's name.
std::variant<SimArguments, ParseError> Parse(const std::vector<std::string>& args);

// "--device: expected eeprom@ADDR, ..., rtc@ADDR or stub@ADDR": every registered kind, in the
// order of their words.
std::string ExpectedPlacement(std::string_view option);

std::chrono::microseconds WriteCycle(const SimConfig& config);
double Temperature(const SimConfig& config);

}  // namespace vorn::sim::test
