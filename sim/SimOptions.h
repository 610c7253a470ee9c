// The options of vorn-sim that register in the file of what they set, beside the command line's
// own table (sim/SimArguments.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "sim/OptionValues.h"

namespace vorn::sim {

struct SimConfig;

// Where an option stands in --help, in this order.
enum class OptionSection { Devices, Identification, CommandFaults, BusFaults, Timing, Output };

// What is wrong with an option's value, in words; nullopt when it was taken. The parser puts the
// option's name in front.
using OptionOutcome = std::optional<std::string>;

struct OptionEntry {
    std::string_view name;   // "--late-ms"
    std::string_view value;  // the value's name in help ("MS"); empty for an option without one
    OptionSection section;
    std::string_view help;  // later lines are indented under the first
    OptionOutcome (*apply)(SimConfig& config, std::string_view value);
};

// Registers an option at start-up, from a namespace-scope object beside what it sets:
//   const OptionRegistration kPaceOption{{"--pace", "", OptionSection::Timing, "...",
//       [](SimConfig& config, std::string_view) -> OptionOutcome {
//           config.pace = true;
//           return std::nullopt;
//       }}};
// A device kind's option sets the kind's block of settings, config.kindSettings.Of<...>().
// In --help a section shows the command line's own options first, then the registered ones by
// name. `--name value`, `--name=value`, "needs a value" and "takes no value" follow from it.
class OptionRegistration {
  public:
    explicit OptionRegistration(const OptionEntry& entry);
};

// Every registered option, ordered by section, then by name.
std::vector<OptionEntry> RegisteredOptions();

// A number within the range handed to store; what is wrong with it otherwise (no number, an
// overflow, out of the range, which it names).
template <typename Number, typename Store>
OptionOutcome WithNumber(std::string_view value, NumberRange<Number> range, Store store) {
    auto parsed = ParseNumberIn(value, range);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        return std::move(*error);
    }
    store(std::get<Number>(parsed));
    return std::nullopt;
}

}  // namespace vorn::sim
