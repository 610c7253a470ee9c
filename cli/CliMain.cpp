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
#include "cli/ExchangeTrace.h"
#include "cli/HelpText.h"
#include "cli/JsonReport.h"
#include "cli/commands/Commands.h"
#include "cli/SignalGuard.h"
#include "cli/TeeStream.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

int RunCommand(const Invocation& invocation, CBusAdapter& bus, std::ostream& out,
               std::ostream& err, JsonReport* json) {
    const bool needsAdapter = !std::holds_alternative<PortsRequest>(invocation.request);
    if (needsAdapter && !bus.IsFound()) {
        err << kErrorPrefix << NoAdapterMessage(bus) << '\n';
        return kExitNoAdapter;
    }
    if (json != nullptr) {
        json->SetPort(bus.PortName());
    }
    CommandContext context{
        .bus = bus, .out = out, .err = err, .pendingSignal = &SignalGuard::Pending, .json = json};
    if (invocation.trace || json != nullptr) {
        // As each exchange ends, so that a hanging device shows where it hangs.
        context.exchanged = [&err, json, trace = invocation.trace](const ExchangeRecord& exchange) {
            if (trace) {
                err << TraceLine(exchange) << std::endl;
            }
            if (json != nullptr) {
                json->AddExchange(exchange);
            }
        };
    }
    return std::visit([&context](const auto& request) { return Run(context, request); },
                      invocation.request);
}

// --json before the command, for a line that could not be parsed as a whole.
bool AsksForJson(std::span<const std::string> args) {
    for (const std::string& word : args) {
        if (word == "--json") {
            return true;
        }
        if (!word.starts_with("-")) {
            return false;
        }
    }
    return false;
}

}  // namespace

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
           const Console& console) {
    Invocation invocation;
    try {
        invocation = ParseCommandLine(args);
    } catch (const UsageError& error) {
        err << kErrorPrefix << error.what() << "\n" << kErrorPrefix << "try 'vorn-cli --help'\n";
        if (AsksForJson(args)) {
            JsonReport report("");
            report.AddErrors(error.what());
            out << report.Finish(kExitUsage);
        }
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

    std::optional<JsonReport> json;
    if (invocation.json) {
        json.emplace(EntryOf(invocation.request).name);
    }
    // With --json the command's own text goes nowhere; its messages still go to standard
    // error as they come, and into the document.
    std::ostream nowhere(nullptr);
    TeeStream messages(err);
    std::ostream& commandOut = json ? nowhere : out;
    std::ostream& commandErr = json ? static_cast<std::ostream&>(messages) : err;
    const auto finish = [&](int status) {
        if (json) {
            json->AddErrors(messages.Copy());
            out << json->Finish(status);
        }
        return status;
    };

    // Asked before the search, so that a refusal leaves the port untouched.
    if (auto refused = ConfirmBusAccess(invocation, console, commandErr)) {
        return finish(*refused);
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
            status = RunCommand(invocation, *theAdapter, commandOut, commandErr,
                                json ? &*json : nullptr);
        }
    }
    if (int signal = SignalGuard::Pending()) {
        commandErr << kErrorPrefix << "stopped by signal " << signal << " (" << strsignal(signal)
                   << "); port closed\n";
        return finish(kExitSignalBase + signal);
    }
    return finish(status);
}

}  // namespace vorn::cli
