// How many commands may be on the line before their replies: the setting and its checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// 1 is lockstep: each command waits for the reply before it. The board's own input buffer is
// unknown, so that stays the default.
inline constexpr int kLockstepWindow = 1;
inline constexpr int kMaxWindow = 64;
inline constexpr char kWindowVariable[] = "VORN_WINDOW";

// "1" to "64" (decimal, nothing around it); nullopt for anything else.
std::optional<int> ParseWindow(std::string_view text);

// What a front end tells the user for a bad value (from names the option or the variable).
std::string BadWindowMessage(std::string_view from, std::string_view text);

// VORN_WINDOW, read once per process: unset or empty is lockstep; a bad value is an error.
struct WindowSetting {
    int window = kLockstepWindow;
    std::optional<std::string> badValue;  // the variable's text, when it is not a window
};
const WindowSetting& WindowFromEnvironment();

// One command sent ahead of its reply.
struct QueuedCommand {
    std::uint8_t command = 0;
    std::uint8_t argument = 0;
};

}  // namespace vorn
