// The daemon's holder note, written and read back.
#include "adapter/BusDaemonNote.h"

#include <charconv>

#include "serial/CommHolderNote.h"

namespace vorn {
namespace {

// Turns a bus number into the text of a device node and back, so that a program finding the port
// held can name that node. The hint is rebuilt from the parsed number, so no text of the note
// itself is passed on.
constexpr std::string_view kNodePrefix = "/dev/i2c-";
constexpr std::size_t kMaxDigits = 7;  // beyond i2c-tools' 0xFFFFF

}  // namespace

std::string BusDaemonNoteText(unsigned long bus) {
    return std::string(kNodePrefix) + std::to_string(bus) + "\n";
}

bool WriteBusDaemonNote(unsigned long bus) {
    return CommWriteHolderNote(kBusDaemonName, BusDaemonNoteText(bus));
}

void RemoveBusDaemonNote() {
    CommRemoveHolderNote(kBusDaemonName);
}

std::optional<unsigned long> ParseBusDaemonNote(std::string_view text) {
    if (!text.starts_with(kNodePrefix)) {
        return std::nullopt;
    }
    text.remove_prefix(kNodePrefix.size());
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    // The length cap comes before the conversion: 9999999 fits even a 32-bit unsigned long, so
    // from_chars cannot overflow. "0" passes, "05" does not.
    if (text.empty() || text.size() > kMaxDigits || (text[0] == '0' && text.size() > 1)) {
        return std::nullopt;
    }
    unsigned long bus = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bus);
    // from_chars stops at the first non-digit without an error, so "5x" is caught only by end
    // falling short.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return bus;
}

std::string BusDaemonHint(long pid, std::string_view processName) {
    if (processName != kBusDaemonName) {
        return {};
    }
    const std::string held = std::string("held by ") + kBusDaemonName;
    const std::optional<std::string> note = CommReadHolderNote(kBusDaemonName, pid);
    const std::optional<unsigned long> bus = note ? ParseBusDaemonNote(*note) : std::nullopt;
    if (!bus) {
        return held;
    }
    return held + ": use " + std::string(kNodePrefix) + std::to_string(*bus);
}

}  // namespace vorn
