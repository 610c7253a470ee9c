// The device scan of the dialog, 0x00 to 0xFE in ascending order.
#include "cli/ScanCommand.h"

#include <array>
#include <cstdint>
#include <string>

#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/ScanGrid.h"
#include "transaction/StepFailure.h"

namespace vorn::cli {
namespace {

// Probes the 128 even address bytes from 0x00 to 0xFE in turn, each with a start, the address byte
// and a stop, then prints a found list or a grid. RunScan sorts each answer with Classify and
// gathers results and failure counts in one ScanTally, from which all output is built after the
// loop. A failed step does not end the loop; it is counted, reported after the normal output and
// turned into the exit status. A pending signal does end it, before anything is printed.
constexpr unsigned kFirstAddress8 = 0x00;
constexpr unsigned kLastAddress8 = 0xFE;
constexpr unsigned kAddressStep = 2;  // the read/write bit stays 0: every probe is a write
constexpr char kFoundPrefix[] = "The Following Addresses Were Found: ";
constexpr char kFoundSuffix[] = "h ";
constexpr char kNoneFound[] = "No Addresses Found";

// results is indexed by the 7-bit address, half the address byte sent. The two texts keep only the
// first failure of their kind, while the counts cover them all.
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
    // A missing acknowledge has two causes: after a complete reply the adapter answered but no
    // device did, while anything less says nothing about the device.
    return transaction::GotCompleteReply(exchange) ? ProbeResult::Absent : ProbeResult::NoReply;
}

std::string FoundList(const ScanTally& tally) {
    std::string text;
    for (std::size_t address = 0; address < kAddressCount7; ++address) {
        if (tally.results[address] == ProbeResult::Present) {
            // Shifted back to the byte that was sent: index 0x50 is listed as 0xA0.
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

int RunScan(const CommandContext& context, bool listOnly) {
    ScanTally tally;
    // address is wider than a byte so that it can reach 0x100 and end the loop; eight bits would
    // wrap from 0xFE to 0x00.
    for (unsigned address = kFirstAddress8; address <= kLastAddress8; address += kAddressStep) {
        if (int signal = context.pendingSignal()) {
            return kExitSignalBase + signal;
        }
        // The count goes up only when the start failed, as && skips it otherwise.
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

}  // namespace vorn::cli
