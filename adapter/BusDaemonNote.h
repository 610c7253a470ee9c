// How the other front ends learn where vorn-i2cd serves the board: the daemon holds the port's
// lock and leaves a holder note naming its node beside it (serial/CommHolderNote.h); a program
// that finds the port locked by the daemon names the node instead of only the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

inline constexpr const char* kBusDaemonName = "vorn-i2cd";

// The note's text for /dev/i2c-N: "/dev/i2c-5\n".
std::string BusDaemonNoteText(unsigned long bus);

// The daemon's own note, naming /dev/i2c-N; false when the lock folder takes none.
bool WriteBusDaemonNote(unsigned long bus);
void RemoveBusDaemonNote();

// N from a note's text: "/dev/i2c-" and a decimal number of at most seven digits without a
// leading zero (0 itself aside), a newline after it allowed, nothing else. A planted note can
// thus only ever name some /dev/i2c-N, never put other text before the user.
std::optional<unsigned long> ParseBusDaemonNote(std::string_view text);

// "held by vorn-i2cd: use /dev/i2c-5" for the port process pid (whose command name is given)
// holds, when that process is the daemon; "held by vorn-i2cd" when its note is missing or
// unreadable; "" for any other process.
std::string BusDaemonHint(long pid, std::string_view processName);

}  // namespace vorn
