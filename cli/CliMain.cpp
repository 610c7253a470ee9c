// Parses everything before the port search, so a malformed line sends nothing.
#include "cli/CliMain.h"

#include <cstring>
#include <optional>
#include <variant>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "cli/CliOptions.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/commands/Commands.h"
#include "cli/HelpText.h"
#include "cli/SignalGuard.h"
#include "cli/UsageError.h"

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

}  // namespace

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Console& console) {
    Invocation invocation;
    try {
        invocation = ParseCommandLine(args);
    } catch (const UsageError& error) {
        err << kErrorPrefix << error.what() << "\n" << kErrorPrefix << "try 'vorn-cli --help'\n";
        return kExitUsage;
    }
    if (invocation.help) {
        out << (invocation.helpCommand ? CommandHelpText(*invocation.helpCommand) : HelpText());
        return kExitOk;
    }
    if (invocation.version) {
        out << VersionText();
        return kExitOk;
    }

    // Asked before the search, so that a refusal leaves the port untouched.
    if (auto refused = ConfirmBusAccess(invocation, console, err)) {
        return *refused;
    }

    SignalGuard signals;
    int status = kExitOk;
    {
        // The search is not interrupted; the port closes when theAdapter goes out of scope.
        std::optional<CBusAdapter> theAdapter;
        if (invocation.port) {
            theAdapter.emplace(invocation.port->c_str());
        } else {
            theAdapter.emplace();
        }
        if (SignalGuard::Pending() == 0) {
            status = RunCommand(invocation, *theAdapter, out, err);
        }
    }
    if (int signal = SignalGuard::Pending()) {
        err << kErrorPrefix << "stopped by signal " << signal << " (" << strsignal(signal)
            << "); port closed\n";
        return kExitSignalBase + signal;
    }
    return status;
}

}  // namespace vorn::cli
