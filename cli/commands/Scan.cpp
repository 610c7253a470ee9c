// The device scan of the dialog, 0x00 to 0xFE in ascending order.
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"

#include <array>
#include <cstdint>
#include <string>

#include "cli/BusSteps.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/ScanGrid.h"
#include "transaction/StepFailure.h"

namespace vorn::cli {
namespace {

constexpr unsigned kFirstAddress8 = 0x00;
constexpr unsigned kLastAddress8 = 0xFE;
constexpr unsigned kAddressStep = 2;  // the read/write bit stays 0: every probe is a write
constexpr char kFoundPrefix[] = "The Following Addresses Were Found: ";
constexpr char kFoundSuffix[] = "h ";
constexpr char kNoneFound[] = "No Addresses Found";

struct ScanTally {
    std::array<ProbeResult, kAddressCount7> results{};
    int noReplyCount = 0;
    int startFailures = 0;
    int stopFailures = 0;
    std::string firstStartFailure;
    std::string firstStopFailure;
};

ProbeResult Classify(bool acknowledged, const ExchangeRecord& exchange) {
    if (acknowledged) {
        return ProbeResult::Present;
    }
    return transaction::GotCompleteReply(exchange) ? ProbeResult::Absent : ProbeResult::NoReply;
}

std::string FoundList(const ScanTally& tally) {
    std::string text;
    for (std::size_t address = 0; address < kAddressCount7; ++address) {
        if (tally.results[address] == ProbeResult::Present) {
            text += HexByte(static_cast<std::uint8_t>(address << 1)) + kFoundSuffix;
        }
    }
    return text.empty() ? std::string(kNoneFound) : kFoundPrefix + text;
}

void ReportFailures(const CommandContext& context, const ScanTally& tally) {
    if (tally.noReplyCount > 0) {
        ErrorLine(context) << "scan: the adapter gave no reply to " << tally.noReplyCount << " of "
                           << kAddressCount7 << " address bytes (marked XX)\n";
    }
    if (tally.startFailures > 0) {
        ErrorLine(context) << "scan: start failed on " << tally.startFailures
                           << " probes (first: " << tally.firstStartFailure << ")\n";
    }
    if (tally.stopFailures > 0) {
        ErrorLine(context) << "scan: stop failed on " << tally.stopFailures
                           << " probes (first: " << tally.firstStopFailure << ")\n";
    }
}

}  // namespace

// Each probe is SendStart, WriteByte(address), SendStop, whatever the results. Exit 1 when the
// adapter gave no reply to an address byte or a start or stop failed, 0 otherwise.
int Run(const CommandContext& context, const ScanRequest& request) {
    const bool listOnly = request.list;
    ScanTally tally;
    for (unsigned address = kFirstAddress8; address <= kLastAddress8; address += kAddressStep) {
        if (int signal = context.pendingSignal()) {
            return kExitSignalBase + signal;
        }
        if (DeviceGone(context)) {
            ErrorLine(context) << "scan: " << DescribeFailure(context.bus.LastExchange()) << '\n';
            return kExitBusFailure;
        }
        if (!context.bus.SendStart() && tally.startFailures++ == 0) {
            tally.firstStartFailure = DescribeFailure(context.bus.LastExchange());
        }
        const bool acknowledged = context.bus.WriteByte(static_cast<std::uint8_t>(address));
        const ProbeResult result = Classify(acknowledged, context.bus.LastExchange());
        tally.results[address >> 1] = result;
        if (result == ProbeResult::NoReply) {
            ++tally.noReplyCount;
        }
        if (!context.bus.SendStop() && tally.stopFailures++ == 0) {
            tally.firstStopFailure = DescribeFailure(context.bus.LastExchange());
        }
    }

    if (listOnly) {
        context.out << FoundList(tally) << '\n';
    } else {
        context.out << FormatScanGrid(tally.results);
    }
    ReportFailures(context, tally);
    const bool failed = tally.noReplyCount > 0 || tally.startFailures > 0 || tally.stopFailures > 0;
    return failed ? kExitBusFailure : kExitOk;
}

extern const CommandEntry kScanEntry{
    .name = "scan",
    .synopsis = "scan [--list]",
    .help = R"(probe every 8-bit address 0x00..0xfe (start, address, stop)
and print the grid of 7-bit addresses as i2cdetect does:
an address where a device acknowledged, -- where none did,
XX where the adapter gave no reply at all.
--list prints the found 8-bit addresses in one line instead.
  vorn-cli scan
  vorn-cli scan --list
)",
    .parse = ParseScanRequest,
};

ParsedCommand ParseScanRequest(std::span<const std::string> words) {
    ScanRequest request;
    for (const auto& word : words) {
        if (word == "--list" && !request.list) {
            request.list = true;
        } else {
            throw UsageError("scan: unexpected '" + word + "' (only --list is known)");
        }
    }
    return {request};
}

std::optional<Question> QuestionFor(const ScanRequest&) {
    return std::nullopt;
}

std::vector<std::string> WordsOf(const ScanRequest& request) {
    if (request.list) {
        return {"--list"};
    }
    return {};
}

}  // namespace vorn::cli
