// Parses everything before the port search, so a malformed line sends nothing.
#include "cli/CliMain.h"

#include <cstring>
#include <optional>

#include "adapter/BusAdapter.h"
#include "cli/CliOptions.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/HelpText.h"
#include "cli/PortsCommand.h"
#include "cli/RawCommand.h"
#include "cli/RegisterCommands.h"
#include "cli/ScanCommand.h"
#include "cli/SignalGuard.h"
#include "cli/TransferCommand.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

int RunCommand(const Invocation& invocation, CBusAdapter& bus, std::ostream& out,
               std::ostream& err) {
    if (invocation.command == CommandKind::Ports) {
        return RunPorts(bus, out, err);
    }
    if (!bus.IsFound()) {
        err << kErrorPrefix << NoAdapterMessage(bus) << '\n';
        return kExitNoAdapter;
    }
    CommandContext context{
        .bus = bus, .out = out, .err = err, .pendingSignal = &SignalGuard::Pending};
    switch (invocation.command) {
        case CommandKind::Scan:
            return RunScan(context, invocation.scanList);
        case CommandKind::Transfer:
            return RunTransfer(context, invocation.messages);
        case CommandKind::Raw:
            return RunRaw(context, invocation.rawOps);
        case CommandKind::Get:
            return RunGet(context, invocation.get);
        case CommandKind::Set:
            return RunSet(context, invocation.set);
        case CommandKind::Dump:
            return RunDump(context, invocation.dump);
        case CommandKind::Ports:
        case CommandKind::None:
            break;
    }
    return kExitUsage;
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
        out << HelpText();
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
