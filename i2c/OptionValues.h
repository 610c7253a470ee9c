// The long options vorn-i2c and vorn-i2cd share: how an option's value is read, and what a bad
// --port or --bus is told.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "i2c/BusVariables.h"
#include "i2c/preload/BusPath.h"

namespace vorn::i2c {

// Whether args[i] is --name or --name=VALUE (matched), and its value: after the "=", or the next
// word, which is then taken (i moves on to it); nullopt when the value is missing.
inline std::optional<std::string> OptionValue(const std::vector<std::string>& args,
                                              std::size_t& i, std::string_view name,
                                              bool& matched) {
    const std::string& word = args[i];
    matched = word == name || (word.starts_with(name) && word.size() > name.size() &&
                               word[name.size()] == '=');
    if (!matched) {
        return std::nullopt;
    }
    if (word.size() > name.size()) {
        return word.substr(name.size() + 1);
    }
    if (i + 1 < args.size()) {
        return args[++i];
    }
    return std::nullopt;
}

inline constexpr char kPortNeeded[] = "--port needs a port name (COMn or a device path)";

// --bus's number, or the words for what is wrong with it.
inline std::variant<unsigned long, std::string> BusOption(const std::optional<std::string>& text) {
    if (const std::optional<unsigned long> number =
            text ? ParseBusNumber(text->c_str()) : std::nullopt) {
        return *number;
    }
    return "--bus needs a bus number from 0 to " + std::to_string(kMaxBus) +
           (text ? ", not '" + *text + "'" : std::string());
}

}  // namespace vorn::i2c
