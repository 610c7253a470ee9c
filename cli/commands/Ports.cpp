// The machine's COM1..COM4 and the devices they skip, then the search's attempts in the
// adapter's words.
#include "cli/commands/Ports.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

#include <span>

#include "adapter/PortMap.h"
#include "adapter/SearchReport.h"
#include "base/HexText.h"
#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"

namespace vorn::cli {
namespace {

using base::EscapeText;

// "COM1: /dev/ttyUSB0 (driver ftdi_sio, /dev/serial/by-id/usb-FTDI_...)"
std::string MappingLine(const ComPortEntry& port) {
    if (port.devicePath.empty()) {
        return port.portName + ": no device";
    }
    std::string details;
    const auto add = [&details](const std::string& detail) {
        details += (details.empty() ? "" : ", ") + detail;
    };
    if (port.fromEnvironment) {
        add("from VORN_" + port.portName);
    }
    if (!port.driver.empty()) {
        add("driver " + EscapeText(port.driver));
    }
    if (!port.byId.empty()) {
        add(EscapeText(port.byId));
    }
    const std::string line = port.portName + ": " + EscapeText(port.devicePath);
    return details.empty() ? line : line + " (" + details + ")";
}

// "/dev/ttyS0 (driver serial8250): left out, kernel console"
std::string SkippedLine(const SkippedDevice& device) {
    std::string line = EscapeText(device.devicePath);
    if (!device.driver.empty()) {
        line += " (driver " + EscapeText(device.driver) + ")";
    }
    return line + ": left out, " + device.reason;
}

}  // namespace

// The mapping, an empty line, then one line per attempt, "COM1 (/dev/ttyS0): could not open:
// missing". Exit 0 when the adapter was found, 3 when not.
int Run(const CommandContext& context, const PortsRequest&) {
    const CBusAdapter& bus = context.bus;
    std::ostream& out = context.out;
    const PortMap map = MachinePortMap();
    for (const ComPortEntry& port : map.ports) {
        out << MappingLine(port) << '\n';
    }
    for (const SkippedDevice& device : map.skipped) {
        out << SkippedLine(device) << '\n';
    }
    out << '\n';
    for (const PortAttempt& attempt : bus.Attempts()) {
        out << DescribeAttempt(attempt) << '\n';
    }
    if (!bus.IsFound()) {
        context.err << kErrorPrefix << "no adapter found\n";
        return kExitNoAdapter;
    }
    return kExitOk;
}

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

const CommandRegistration<PortsRequest> kRegistration{{
    .entry =
        {
            .name = "ports",
            .order = 10,
            .synopsis = "ports",
            .help = R"(which device each of COM1..COM4 is (the device, the driver, the
stable /dev/serial/by-id name) and the serial devices left out
(kernel consoles, ttyS ports without a UART); after an empty
line, what the search found on each port it tried
  vorn-cli ports
  vorn-cli --port /dev/ttyUSB0 ports
)",
            .parse = ParsePortsRequest,
            .needsAdapter = false,  // it tells why the search found none
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
