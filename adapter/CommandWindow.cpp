// The window setting: its text, and VORN_WINDOW read once.
#include "adapter/CommandWindow.h"

#include <charconv>
#include <cstdlib>

namespace vorn {

// Reads the window setting as strict decimal text, whether handed in or taken from the
// environment, and words the message for a bad one. from_chars skips no blanks and at must reach
// the end, so " 8" and "8x" give nullopt, as do "0" and "65".
std::optional<int> ParseWindow(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < kLockstepWindow ||
        value > kMaxWindow) {
        return std::nullopt;
    }
    return value;
}

std::string BadWindowMessage(std::string_view from, std::string_view text) {
    return std::string(from) + " needs a number of commands, 1 to " + std::to_string(kMaxWindow) +
           ", not '" + std::string(text) + "'";
}

const WindowSetting& WindowFromEnvironment() {
    // Initialised at the first call; later changes to the variable go unseen.
    static const WindowSetting setting = [] {
        WindowSetting read;
        const char* text = std::getenv(kWindowVariable);
        if (text == nullptr || *text == '\0') {
            return read;
        }
        if (const std::optional<int> window = ParseWindow(text)) {
            read.window = *window;
        } else {
            // window stays at lockstep here, so CBusAdapter's constructor, which reads only
            // window, still gets a valid value.
            read.badValue = text;
        }
        return read;
    }();
    return setting;
}

}  // namespace vorn
