// The warning, what the command will do, and the answer read from standard input.
#include "cli/Confirmation.h"

#include <string>

#include "cli/CommandContext.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"

namespace vorn::cli {
namespace {

constexpr char kWarning[] =
    "WARNING! This program can confuse your 2-Wire bus, cause data loss and worse!\n";

std::string Chip(const DeviceAddress& device) {
    return "chip address " + FormatAddress(device) + (device.tenBit ? " (10-bit)" : "");
}

std::string GetPlan(const GetRequest& request) {
    std::string plan = "I will read from " + Chip(request.device);
    if (!request.reg) {
        return plan + ", using read byte.";
    }
    plan += ", data address " + CHexByte(*request.reg) + ", using ";
    switch (request.mode) {
        case GetMode::Word:
            return plan + "read word data.";
        case GetMode::WriteThenRead:
            return plan + "write byte/read byte.";
        case GetMode::Byte:
            break;
    }
    return plan + "read byte data.";
}

std::string SetPlan(const SetRequest& request) {
    return "I will write to " + Chip(request.device) + ", data address " + CHexByte(request.reg) +
           ", data " +
           (request.word ? CHexWord(request.value)
                         : CHexByte(static_cast<std::uint8_t>(request.value))) +
           ", mode " + (request.word ? "word." : "byte.");
}

std::string DumpPlan(const DumpRequest& request) {
    std::string plan = "I will probe " + Chip(request.device) + ", mode byte";
    if (request.first != 0 || request.last != kLastRegister) {
        plan += ", registers " + CHexByte(request.first) + " to " + CHexByte(request.last);
    }
    return plan + (request.sequential ? ", in one sequential read." : ".");
}

// True for yes; an empty or other answer takes the default, end of input is no.
bool Ask(const Console& console, std::ostream& err, const std::string& plan, bool defaultYes) {
    err << kWarning << plan << "\nContinue? " << (defaultYes ? "[Y/n] " : "[y/N] ");
    err.flush();
    std::string answer;
    if (!std::getline(console.in, answer)) {
        err << '\n';
        return false;
    }
    if (answer.empty()) {
        return defaultYes;
    }
    switch (answer.front()) {
        case 'y':
        case 'Y':
            return true;
        case 'n':
        case 'N':
            return false;
        default:
            return defaultYes;
    }
}

}  // namespace

std::optional<int> ConfirmBusAccess(const Invocation& invocation, const Console& console,
                                    std::ostream& err) {
    if (invocation.assumeYes) {
        return std::nullopt;
    }
    const bool write = invocation.command == CommandKind::Set;
    std::string plan;
    switch (invocation.command) {
        case CommandKind::Get:
            plan = GetPlan(invocation.get);
            break;
        case CommandKind::Set:
            plan = SetPlan(invocation.set);
            break;
        case CommandKind::Dump:
            plan = DumpPlan(invocation.dump);
            break;
        default:
            return std::nullopt;
    }
    if (!console.interactive) {
        if (!write) {
            return std::nullopt;  // a read's answer defaults to yes
        }
        err << kErrorPrefix
            << "set: standard input is not a terminal to confirm the write on; nothing was "
               "sent (-y writes without asking)\n";
        return kExitUsage;
    }
    if (!Ask(console, err, plan, !write)) {
        err << kErrorPrefix << "aborting on user request; nothing was sent\n";
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace vorn::cli
