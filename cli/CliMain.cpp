// Parses everything before the port search, so a malformed line sends nothing.
#include "cli/CliMain.h"

#include <cstring>
#include <optional>
#include <variant>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "base/HexText.h"
#include "cli/CliOptions.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/HelpText.h"
#include "cli/OutputBuffer.h"
#include "cli/SignalGuard.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

namespace vorn::cli {
namespace {

int RunCommand(const Invocation& invocation, CBusAdapter& bus, std::ostream& out,
               std::ostream& err) {
    const bool needsAdapter = !std::holds_alternative<PortsRequest>(invocation.request);
    if (needsAdapter && !bus.IsFound()) {
        err << kErrorPrefix << NoAdapterMessage(bus) << '\n';
        return kExitNoAdapter;
    }
    const CommandContext context{
        .bus = bus, .out = out, .err = err, .pendingSignal = &SignalGuard::Pending};
    return std::visit([&context](const auto& request) { return Run(context, request); },
                      invocation.request);
}

// status once everything written has gone out; else the output error, named.
int Flushed(std::ostream& out, std::ostream& err, int status) {
    if (!out.flush()) {
        err << kErrorPrefix << "cannot write the output: " << OutputErrorText(out) << '\n';
        return kExitOutputLost;
    }
    return status;
}

// Each line of the adapter's warnings with the program's prefix.
void WarnLines(std::ostream& err, const std::string& lines) {
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find('\n', at);
        end = end == std::string::npos ? lines.size() : end;
        err << kErrorPrefix << std::string_view(lines).substr(at, end - at) << '\n';
        at = end + 1;
    }
}

}  // namespace

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Console& console) {
    Invocation invocation;
    try {
        invocation = ParseCommandLine(args);
    } catch (const UsageError& error) {
        // The message quotes the words as typed: control characters in them are escaped.
        err << kErrorPrefix << base::EscapeText(error.what()) << "\n"
            << kErrorPrefix << "try 'vorn-cli --help'\n";
        return kExitUsage;
    }
    if (invocation.help) {
        out << (invocation.helpCommand ? CommandHelpText(*invocation.helpCommand) : HelpText());
        return Flushed(out, err, kExitOk);
    }
    if (invocation.version) {
        out << VersionText();
        return Flushed(out, err, kExitOk);
    }

    // Asked before the search, so that a refusal leaves the port untouched.
    if (auto refused = ConfirmBusAccess(invocation, console, err)) {
        return *refused;
    }

    SignalGuard signals;
    int status = kExitOk;
    {
        // A signal during the search ends it before the next port; the port closes when
        // theAdapter goes out of scope.
        CBusAdapter theAdapter(SearchRequest{
            .port = invocation.port.value_or(""),
            .cancelled = [] { return SignalGuard::Pending() != 0; },
        });
        WarnLines(err, ConsoleWarning(theAdapter));
        if (SignalGuard::Pending() == 0) {
            status = RunCommand(invocation, theAdapter, out, err);
        }
    }
    if (int signal = SignalGuard::Pending()) {
        err << kErrorPrefix << "stopped by signal " << signal << " (" << strsignal(signal)
            << "); port closed\n";
        return kExitSignalBase + signal;
    }
    return Flushed(out, err, status);
}

}  // namespace vorn::cli
