// scan: i2cdetect's grid over a range of 7-bit addresses, or the dialog's full scan (--list).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cli/BusNumber.h"
#include "cli/BusSteps.h"
#include "cli/CommandWords.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/JsonReport.h"
#include "cli/NumberParse.h"
#include "cli/ScanGrid.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"
#include "cli/commands/Scan.h"
#include "transaction/DeviceAddress.h"
#include "transaction/RangeScan.h"
#include "transaction/ScanText.h"

namespace vorn::cli {
namespace {

// Parses the scan command's words into a ScanRequest, probes the addresses it names and presents
// the outcome as a grid, as the --list status line or as JSON. Run first settles the request that
// really applies, lets ScanRange do the bus traffic, and then spreads the returned probes over a
// table indexed by 7-bit address. The outputs and the exit code are worked out from that one
// ScanTally, so its table has to be complete before the JSON, the grid or the failure report is
// made. WordsOf goes the other way, from a request back to words that the parser accepts.
constexpr char kCommand[] = "scan";
constexpr char kListOption[] = "--list";

// The scan's probes and what the grid shows of each address.
struct ScanTally {
    // Indexed by the 7-bit address, not by the address byte on the wire: the device written to as
    // 0xa0 is at index 0x50.
    std::array<ProbeResult, kAddressCount7> results{};
    // The counts and failures as the scan recorded them; the table above cannot replace them,
    // since it holds no failure details.
    transaction::RangeScanResult scan;
};

// Where i2cdetect reads rather than writes by default: a quick write at 0x50..0x5f is known to
// corrupt the Atmel AT24RF08 EEPROM, and 0x30..0x37 is where EEPROMs such as the 34C02 take
// their write-protection commands.
bool ReadsByDefault(unsigned address) {
    return (address >= 0x30 && address <= 0x37) || (address >= 0x50 && address <= 0x5F);
}

// Handed to ScanRange as a callback and asked per address, so a Safest scan can mix both kinds:
// 0x4f gets a write, 0x50 a read. With -q or -r the address plays no part.
bool ProbesWithRead(ScanProbe probe, unsigned address) {
    switch (probe) {
        case ScanProbe::QuickWrite:
            return false;
        case ScanProbe::ReceiveByte:
            return true;
        case ScanProbe::Safest:
            break;
    }
    return ReadsByDefault(address);
}

// The last outcome leaves the switch instead of returning in it, so a value outside the
// enumerators would also end as NotUnderstood and make the grid show XX rather than a clean
// absent.
ProbeResult ResultOf(transaction::ProbeOutcome outcome) {
    switch (outcome) {
        case transaction::ProbeOutcome::Present:
            return ProbeResult::Present;
        case transaction::ProbeOutcome::Absent:
            return ProbeResult::Absent;
        case transaction::ProbeOutcome::NoReply:
            return ProbeResult::NoReply;
        case transaction::ProbeOutcome::NotUnderstood:
            break;
    }
    return ProbeResult::NotUnderstood;
}

// --list always scans the dialog's way: every even address byte 00..fe, each with a write.
ScanRequest Effective(const ScanRequest& request) {
    if (!request.list) {
        return request;
    }
    // A range or probe given next to --list is dropped here, after the parser has checked it. The
    // list flag is kept, because Run and ReportFailures choose their output by it. The last
    // address, 0x7f, goes out as byte 0xfe.
    return ScanRequest{
        .list = true, .probe = ScanProbe::QuickWrite, .first = 0, .last = kMaxAddress7};
}

// Walks the table by index, so the result is in ascending order whatever order the probes came in.
// It is empty when nothing acknowledged.
std::vector<std::uint8_t> Found(const ScanTally& tally) {
    std::vector<std::uint8_t> found;
    for (std::size_t address = 0; address < kAddressCount7; ++address) {
        if (tally.results[address] == ProbeResult::Present) {
            found.push_back(static_cast<std::uint8_t>(address));
        }
    }
    return found;
}

// The addresses without a reply to go by: none, or not asked once the adapter went silent.
int Unknown(const ScanTally& tally, const ScanRequest& request) {
    // Both ends count: the default range 0x08..0x77 has 0x77 - 0x08 + 1 = 112 addresses. The
    // subtraction is unsigned and needs first <= last, which the parser enforces.
    const int inRange = static_cast<int>(request.last - request.first) + 1;
    // Adds the addresses not reached to those probed without a reply: with 112 in range, 40 probed
    // and 5 of these unanswered, 112 - 40 + 5 = 77 are unknown.
    return inRange - tally.scan.watch.Probed() + tally.scan.watch.Unanswered();
}

// Says whether each address in the range got a reply that was understood. Start, read and stop
// failures do not count here; Run adds them to the exit code itself, so a complete scan can still
// exit as failed.
bool Complete(const ScanTally& tally, const ScanRequest& request) {
    return Unknown(tally, request) == 0 && tally.scan.watch.NotUnderstood() == 0;
}

std::string FoundText(const ScanTally& tally) {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t address : Found(tally)) {
        // The status line names address bytes in the write direction, so 0x50 is passed on as 0xa0
        // and appears as a0h.
        bytes.push_back(transaction::AddressByte7(address, false));
    }
    return transaction::FoundAddressesText(bytes);
}

// The checks are independent and several can report on one scan: an adapter that fell silent gives
// the line with the stopping address and also the count of unanswered ones. The grid and the exit
// code are Run's work.
void ReportFailures(const CommandContext& context, const ScanTally& tally,
                    const ScanRequest& request) {
    const int inRange = static_cast<int>(request.last - request.first) + 1;
    if (tally.scan.stoppedAt) {
        ErrorLine(context)
            << kCommand << ": the adapter stopped answering (" << transaction::kSilentProbesToGiveUp
            << " probes in a row without a byte back for the address): addresses from "
            << HexLiteralByte(static_cast<std::uint8_t>(*tally.scan.stoppedAt))
            << " on were not probed\n";
    }
    // Counted against the whole range, because the number includes addresses that were not probed.
    // The reports on replies and on start or stop failures are counted against the probes made.
    if (const int unknown = Unknown(tally, request); unknown > 0) {
        ErrorLine(context) << kCommand << ": " << unknown << " of " << inRange
                           << " addresses went unanswered (marked XX): this is not the whole bus\n";
    }
    if (const int notUnderstood = tally.scan.watch.NotUnderstood(); notUnderstood > 0) {
        ErrorLine(context) << kCommand << ": the adapter's replies were not understood on "
                           << notUnderstood << " of "
                           << Counted(static_cast<std::size_t>(tally.scan.watch.Probed()), "probe")
                           << " (a start or stop not confirmed, marked XX): this is not the "
                              "whole bus\n";
    }
    // An incomplete --list scan gets no status line on the normal output, where it could pass for
    // a full result. What was found goes to the error output instead.
    if (request.list && !Complete(tally, request)) {
        ErrorLine(context) << kCommand << ": found so far: " << FoundText(tally) << '\n';
    }
    const transaction::RangeScanResult& scan = tally.scan;
    if (scan.startFailures.count > 0) {
        ErrorLine(context) << kCommand << ": start failed on " << scan.startFailures.count << " of "
                           << Counted(static_cast<std::size_t>(scan.watch.Probed()), "probe")
                           << " (first: " << DescribeFailure(scan.startFailures.first) << ")\n";
    }
    // No total is given here, unlike for start and stop: a probe gets to this read only if it uses
    // the read address and a device acknowledged it.
    if (scan.readFailures.count > 0) {
        ErrorLine(context) << kCommand << ": the read after the address failed on "
                           << Counted(static_cast<std::size_t>(scan.readFailures.count), "probe")
                           << " (first: " << DescribeFailure(scan.readFailures.first) << ")\n";
    }
    if (scan.stopFailures.count > 0) {
        ErrorLine(context) << kCommand << ": stop failed on " << scan.stopFailures.count << " of "
                           << Counted(static_cast<std::size_t>(scan.watch.Probed()), "probe")
                           << " (first: " << DescribeFailure(scan.stopFailures.first) << ")\n";
    }
}

// The names are the JSON report's values for a cell's state, so changing one changes what readers
// of that report see.
const char* StateName(ProbeResult result) {
    switch (result) {
        case ProbeResult::Present:
            return "present";
        case ProbeResult::Absent:
            return "absent";
        case ProbeResult::NoReply:
            return "no-reply";
        case ProbeResult::NotUnderstood:
            return "not-understood";
        case ProbeResult::Skipped:
            break;
    }
    return "not-probed";
}

void FillJson(nlohmann::json& result, const ScanTally& tally, const ScanRequest& request) {
    // Indexed by the enumerator's number, so the order has to follow ScanProbe: Safest 0,
    // QuickWrite 1, ReceiveByte 2. A new probe kind needs its name at the same position.
    constexpr const char* kProbeNames[] = {"safest", "write", "read"};
    result["probe"] = kProbeNames[static_cast<int>(request.probe)];
    // The request is the effective one: with --list the report says probe "write", first 0 and
    // last 127, whatever was typed.
    result["first"] = request.first;
    result["last"] = request.last;
    nlohmann::json cells = nlohmann::json::array();
    // Only the range is listed, both ends included. Addresses left out after the adapter went
    // silent have been marked by Run before this and appear as "no-reply", not as "not-probed".
    for (unsigned address = request.first; address <= request.last; ++address) {
        cells.push_back({{"address", address}, {"state", StateName(tally.results[address])}});
    }
    result["cells"] = std::move(cells);
    // These are 7-bit addresses, while "text" below has address bytes: a device at 0x50 is 80 here
    // and a0h there.
    result["found"] = Found(tally);
    result["unanswered"] = Unknown(tally, request);
    result["notUnderstood"] = tally.scan.watch.NotUnderstood();
    result["adapterStopped"] = tally.scan.stoppedAt.has_value();
    result["complete"] = Complete(tally, request);
    // Set even when the scan is incomplete, unlike the printed status line; a reader has to look
    // at "complete" before taking the text as the whole bus.
    if (request.list) {
        result["text"] = FoundText(tally);
    }
}

}  // namespace

int Run(const CommandContext& context, const ScanRequest& asked) {
    const ScanRequest request = Effective(asked);
    ScanTally tally;
    // Marks every address as not probed first, so that those outside the range stay blank in the
    // grid.
    tally.results.fill(ProbeResult::Skipped);
    tally.scan = transaction::ScanRange(
        context.bus,
        {.first = request.first,
         .last = request.last,
         .readAt = [&request](unsigned address) { return ProbesWithRead(request.probe, address); },
         .pendingSignal = context.pendingSignal,
         .observer = context.exchanged});
    // An interrupted scan returns before anything is printed or put in the JSON; the exit code
    // carries the signal's number on top of the base.
    if (tally.scan.signal != 0) {
        return kExitSignalBase + tally.scan.signal;
    }
    if (tally.scan.deviceGone) {
        // A device that is gone (unplugged) ends the scan at once, with its reason.
        ErrorLine(context) << "scan: " << DescribeFailure(context.bus.LastExchange()) << '\n';
        return kExitBusFailure;
    }
    // The probes carry the address byte, whose lowest bit is the direction. Shifting it out gives
    // the table's index: 0xa0 >> 1 = 0x50, and 0xa1 gives the same.
    for (const transaction::AddressProbe& probe : tally.scan.probes) {
        tally.results[probe.address >> 1U] = ResultOf(probe.Outcome());
    }
    // Addresses from the stopping point to the end of the range have no usable answer. Without
    // this step they would stay Skipped and look like blanks outside the range instead of XX.
    if (const std::optional<unsigned> stoppedAt = tally.scan.stoppedAt) {
        for (unsigned rest = *stoppedAt; rest <= request.last; ++rest) {
            tally.results[rest] = ProbeResult::NoReply;
        }
    }

    // Filled before the exit code is decided, so a scan with failures still delivers its cells and
    // counts.
    if (context.json != nullptr) {
        FillJson(context.json->Result(), tally, request);
    }
    // The grid is printed even for an incomplete scan, since it can mark the unknown cells with
    // XX. The status line has no such mark and is held back.
    if (!request.list) {
        context.out << FormatScanGrid(tally.results);
    } else if (Complete(tally, request)) {
        context.out << FoundText(tally) << '\n';
    }
    ReportFailures(context, tally, request);
    // One failed start, read or stop is enough for a failing exit code, even if all addresses in
    // the range were answered.
    const bool failed = !Complete(tally, request) || tally.scan.startFailures.count > 0 ||
                        tally.scan.stopFailures.count > 0 || tally.scan.readFailures.count > 0;
    return failed ? kExitBusFailure : kExitOk;
}

namespace {

ParsedCommand ParseScanWords(std::span<const std::string> words) {
    ScanRequest request;
    std::vector<std::string> rest;
    // --list is a whole word, not a letter flag, so it is taken out wherever it stands before the
    // rest is split into flags and operands.
    for (const std::string& word : words) {
        if (word == kListOption) {
            if (request.list) {
                throw UsageError("scan: '--list' given twice");
            }
            request.list = true;
        } else {
            rest.push_back(word);
        }
    }
    // The letter l is let through here only to be refused below with a message that points to the
    // ports command.
    const CommandWords split = SplitCommandWords(kCommand, rest, "yaqrl");
    if (split.Has('l')) {
        throw UsageError(
            "scan: -l lists i2cdetect's buses; vorn-cli has one, the board's: 'vorn-cli ports' "
            "shows which port it is on");
    }
    if (split.tenBit) {
        throw UsageError("scan: '--ten-bit' is not known (scan probes 7-bit addresses)");
    }
    if (split.Has('q') && split.Has('r')) {
        throw UsageError("scan: -q and -r exclude each other (one probe for every address)");
    }
    request.probe = split.Has('r')   ? ScanProbe::ReceiveByte
                    : split.Has('q') ? ScanProbe::QuickWrite
                                     : ScanProbe::Safest;
    // -a changes two things: the range used when no operands are given, and the limits that FIRST
    // and LAST are checked against.
    const bool all = split.Has('a');
    const unsigned lowest = all ? 0 : kFirstCommonAddress;
    const unsigned highest = all ? kMaxAddress7 : kLastCommonAddress;
    request.first = lowest;
    request.last = highest;
    // Either no operand or exactly two will do; a single address is scanned by giving it twice, as
    // in 0x50 0x50.
    if (split.operands.size() == 1 || split.operands.size() > 2) {
        throw UsageError("scan: FIRST and LAST go together (scan [-a] [FIRST LAST]), got " +
                         std::to_string(split.operands.size()) + " operand" +
                         (split.operands.size() == 1 ? "" : "s"));
    }
    if (split.operands.size() == 2) {
        const std::string range = HexLiteralByte(static_cast<std::uint8_t>(lowest)) + " to " +
                                  HexLiteralByte(static_cast<std::uint8_t>(highest)) +
                                  (all ? "" : "; -a allows 0x00 to 0x7f");
        const char* names[] = {"FIRST", "LAST"};
        unsigned* bounds[] = {&request.first, &request.last};
        for (int i = 0; i < 2; ++i) {
            const std::string& text = split.operands[static_cast<std::size_t>(i)];
            // The upper limit goes into the parse and the lower one is tested afterwards: without
            // -a, 0x03 is a valid number but is below 0x08 and so refused.
            auto value = ParseNumber(text, highest);
            if (!value || *value < lowest) {
                throw UsageError("scan: bad " + std::string(names[i]) + " '" + text + "' (" +
                                 NumberProblem(text, range) + ")");
            }
            *bounds[i] = *value;
        }
        // Equal bounds pass. A reversed pair has to stop here, because the range size is later
        // computed by unsigned subtraction.
        if (request.first > request.last) {
            throw UsageError("scan: FIRST " + split.operands[0] + " is after LAST " +
                             split.operands[1]);
        }
    }
    // The -y flag travels beside the request, not in it; for scan it has no effect, as QuestionFor
    // returns no question.
    return {request, split.Has('y')};
}

}  // namespace

ParsedCommand ParseScanRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber(kCommand, words, "", ParseScanWords);
}

std::optional<Question> QuestionFor(const ScanRequest&) {
    return std::nullopt;
}

// Parsing the words gives an equal request again. The default request becomes -a 0x08 0x77, with
// the range spelled out.
std::vector<std::string> WordsOf(const ScanRequest& request) {
    std::vector<std::string> words;
    if (request.list) {
        words.emplace_back(kListOption);
    }
    // Safest has no flag of its own: it is what the parser settles on when neither -q nor -r is
    // there.
    if (request.probe != ScanProbe::Safest) {
        words.emplace_back(request.probe == ScanProbe::ReceiveByte ? "-r" : "-q");
    }
    // Written even for a narrow range, because without it the parser would refuse bounds below
    // 0x08 or above 0x77.
    words.emplace_back("-a");
    words.push_back(HexLiteralByte(static_cast<std::uint8_t>(request.first)));
    words.push_back(HexLiteralByte(static_cast<std::uint8_t>(request.last)));
    return words;
}

// The help repeats the default range and the addresses probed by reading as plain text, so a
// change to those limits in the code has to be made here as well.
const CommandRegistration<ScanRequest> kRegistration{{
    .entry =
        {
            .name = "scan",
            .order = 20,
            .synopsis = "scan [-y] [-a] [-q|-r] [--list] [FIRST LAST]",
            .help = R"(probe the 7-bit addresses FIRST..LAST (default 0x08..0x77, with
-a 0x00..0x7f) and print i2cdetect's grid: the address where a
device acknowledged, -- where none did, XX where the adapter
gave no reply or a reply not understood, blanks outside the
range. Each address is probed as i2cdetect probes it by
default: with the read address and, where a device acknowledged
it, one byte read with NACK at 0x30..0x37 and 0x50..0x5f (a
write there can corrupt some eeproms), with the write address
(start, address+W, stop) elsewhere. -q probes every address
with the write address (the dialog's probe), -r every one with
the read address. -y is taken as i2cdetect takes it (scan asks
nothing). A scan that got no reply for some addresses, or whose
start or stop the adapter did not confirm, says on how many and
is not the whole bus (exit 1); once the adapter has stopped
answering address bytes it ends there. --list is the dialog's
full scan whatever the other options say (every address byte
0x00..0xfe with a write) and prints its status line:
  The Following Addresses Were Found: a0h d0h
  vorn-cli scan
  vorn-cli scan -r 0x50 0x57    (eeproms, read probe)
  vorn-cli scan --list
)",
            .parse = ParseScanRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
