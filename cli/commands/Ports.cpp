// The search's attempts, one line each in the adapter's words.
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

#include <span>

#include "adapter/SearchReport.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {

// One line per attempt, "COM1 (/dev/ttyS0): could not open: missing", then what the search left
// out. Exit 0 when the adapter was found, 3 when not.
int Run(const CommandContext& context, const PortsRequest&) {
    const CBusAdapter& bus = context.bus;
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    out << SearchReport(bus);
    if (!bus.IsFound()) {
        err << kErrorPrefix << "no adapter found\n";
        return kExitNoAdapter;
    }
    return kExitOk;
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
