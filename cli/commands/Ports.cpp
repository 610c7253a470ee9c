// The search's attempts in words, with hints for the usual causes.
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr char kDialoutHint[] =
    " (serial ports belong to the 'dialout' group: sudo usermod -aG dialout $USER, then log in "
    "again)";

std::string SystemReason(int sysError) {
    return sysError != 0 ? std::string(" (") + std::strerror(sysError) + ")" : std::string();
}

std::string DescribeOutcome(const PortAttempt& attempt) {
    const std::string cannotOpen = "could not open: ";
    switch (attempt.outcome) {
        case PortOutcome::NameTooLong:
            // Long device paths (/dev/serial/by-id/...) still work through a COMn variable.
            return cannotOpen + "name too long (at most 16 characters; set VORN_COM1 to the " +
                   "device path and use COM1)";
        case PortOutcome::Missing:
            return cannotOpen + "missing (no such device)";
        case PortOutcome::Busy:
            return cannotOpen + "busy (another program holds the port)";
        case PortOutcome::PermissionDenied:
            return cannotOpen + "permission denied" + kDialoutHint;
        case PortOutcome::NotATerminal:
            return cannotOpen + "not a serial device";
        case PortOutcome::SettingsRefused:
            return cannotOpen + "settings refused by the device" + SystemReason(attempt.sysError);
        case PortOutcome::OpenFailed:
            return cannotOpen + "failed" + SystemReason(attempt.sysError);
        case PortOutcome::DtrFailed:
            return "opened, but DTR could not be pulsed" + SystemReason(attempt.sysError);
        case PortOutcome::NoAnswer:
            return "opened, no answer to the DTR pulse";
        case PortOutcome::Found: {
            auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(attempt.ident.data()),
                                   attempt.ident.size());
            return "adapter found: " + EscapeBytes(bytes);
        }
    }
    return "unknown outcome";
}

// A device path given as the name is shown once.
std::string PortLabel(const PortAttempt& attempt) {
    if (attempt.portName == attempt.devicePath || attempt.devicePath.empty()) {
        return attempt.portName;
    }
    return attempt.portName + " (" + attempt.devicePath + ")";
}

}  // namespace

// One line per attempt, "COM1 (/dev/ttyS0): could not open: missing". Exit 0 when the adapter
// was found, 3 when not.
int Run(const CommandContext& context, const PortsRequest&) {
    const CBusAdapter& bus = context.bus;
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    for (const PortAttempt& attempt : bus.Attempts()) {
        out << PortLabel(attempt) << ": " << DescribeOutcome(attempt) << '\n';
    }
    if (!bus.IsFound()) {
        err << kErrorPrefix << "no adapter found\n";
        return kExitNoAdapter;
    }
    return kExitOk;
}

std::string NoAdapterMessage(const CBusAdapter& bus) {
    std::string tried;
    for (const PortAttempt& attempt : bus.Attempts()) {
        tried += (tried.empty() ? "" : ", ") + PortLabel(attempt);
    }
    return "no adapter found (tried " + (tried.empty() ? std::string("no port") : tried) +
           "); 'vorn-cli ports' shows what happened on each port";
}

extern const CommandEntry kPortsEntry{
    .name = "ports",
    .synopsis = "ports",
    .help = R"(what the search found on each port it tried
  vorn-cli ports
)",
    .parse = ParsePortsRequest,
};

ParsedCommand ParsePortsRequest(std::span<const std::string> words) {
    if (!words.empty()) {
        throw UsageError("ports: unexpected '" + words.front() + "'");
    }
    return {PortsRequest{}};
}

std::optional<Question> QuestionFor(const PortsRequest&) {
    return std::nullopt;
}

std::vector<std::string> WordsOf(const PortsRequest&) {
    return {};
}

}  // namespace vorn::cli
