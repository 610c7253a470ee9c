// Parses everything before the port search, so a malformed line sends nothing.
#include "cli/CliMain.h"

#include <cstring>
#include <optional>

#include "adapter/BusAdapter.h"
#include "adapter/SearchReport.h"
#include "base/HexText.h"
#include "cli/CliOptions.h"
#include "cli/CommandContext.h"
#include "cli/ExchangeTrace.h"
#include "cli/ExitCodes.h"
#include "cli/HelpText.h"
#include "cli/JsonReport.h"
#include "cli/OutputBuffer.h"
#include "cli/SignalGuard.h"
#include "cli/TeeStream.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

namespace vorn::cli {
namespace {

// The device the port kept open designates (COM1 is /dev/ttyUSB0, a path is itself).
std::string DeviceOf(const CBusAdapter& bus) {
    for (const PortAttempt& attempt : bus.Attempts()) {
        if (attempt.outcome == PortOutcome::Found) {
            return attempt.devicePath;
        }
    }
    return {};
}

int RunCommand(const Invocation& invocation, CBusAdapter& bus, std::ostream& out, std::ostream& err,
               JsonReport* json) {
    if (EntryOf(invocation.request).needsAdapter && !bus.IsFound()) {
        err << kErrorPrefix << NoAdapterMessage(bus) << '\n';
        return kExitNoAdapter;
    }
    if (json != nullptr) {
        json->SetPort(bus.PortName(), DeviceOf(bus));
    }
    CommandContext context{.bus = bus,
                           .out = out,
                           .err = err,
                           .pendingSignal = &SignalGuard::Pending,
                           .signalCount = &SignalGuard::Count,
                           .json = json};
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
    return Run(context, invocation.request);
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
        if (AsksForJson(args)) {
            const CommandEntry* entry = CommandNamedIn(args);
            JsonReport report(entry != nullptr ? std::optional(entry->name) : std::nullopt);
            report.AddErrors(base::EscapeText(error.what()));
            out << report.Finish(kExitUsage);
        }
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

    std::optional<JsonReport> json;
    if (invocation.json) {
        json.emplace(EntryOf(invocation.request).name);
    }
    // With --json the command's own text goes nowhere; its messages still go to standard
    // error as they come, and into the document.
    // A stream that takes everything and stays good, so that the command does not take it
    // for lost output.
    struct Discard : std::streambuf {
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    } discard;
    std::ostream nowhere(&discard);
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
        // A signal during the search ends it before the next port; the port closes when
        // theAdapter goes out of scope.
        CBusAdapter theAdapter(SearchRequest{
            .port = invocation.port.value_or(""),
            .cancelled = [] { return SignalGuard::Pending() != 0; },
            .wait = invocation.wait,
        });
        if (invocation.window) {
            theAdapter.SetWindow(*invocation.window);
        }
        WarnLines(err, ConsoleWarning(theAdapter));
        WarnLines(err, StaleLockWarning(theAdapter));
        if (invocation.trace) {
            // The search's own exchanges (open, DTR pulse, identification), port by port.
            for (const PortAttempt& attempt : theAdapter.Attempts()) {
                err << "search: " << DescribeAttempt(attempt) << std::endl;
            }
        }
        if (SignalGuard::Pending() == 0) {
            status =
                RunCommand(invocation, theAdapter, commandOut, commandErr, json ? &*json : nullptr);
        }
    }
    if (int signal = SignalGuard::Pending()) {
        commandErr << kErrorPrefix << "stopped by signal " << signal << " (" << strsignal(signal)
                   << "); port closed\n";
        return finish(kExitSignalBase + signal);
    }
    return Flushed(out, err, finish(status));
}

}  // namespace vorn::cli
