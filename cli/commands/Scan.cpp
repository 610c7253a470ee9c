// scan: i2cdetect's grid over a range of 7-bit addresses, or the dialog's full scan (--list).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "adapter/AddressProbe.h"
#include "adapter/ScanText.h"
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

namespace vorn::cli {
namespace {

constexpr char kCommand[] = "scan";
constexpr char kListOption[] = "--list";

struct ScanTally {
    std::array<ProbeResult, kAddressCount7> results{};
    ScanWatch watch;
    int startFailures = 0;
    int stopFailures = 0;
    int readFailures = 0;
    std::string firstStartFailure;
    std::string firstStopFailure;
    std::string firstReadFailure;
    std::optional<unsigned> stoppedAt;  // the first address not probed: the adapter went silent
    bool cancelled = false;
    bool heldBusReset = false;  // a start found the bus held and the bus was reset (once a scan)
    // Windowed: the next probe's start, sent with this probe's stop and answered.
    std::optional<ExchangeRecord> aheadStart;
};

// A start that found the bus held by a device left sending: the bus is reset, once in the scan,
// and the probe is made again. True when it is to be made again.
bool FreedHeldBus(const CommandContext& context, const ExchangeRecord& start, ScanTally& tally) {
    if (tally.heldBusReset || !transaction::StartFoundBusHeld(start)) {
        return false;
    }
    tally.heldBusReset = true;
    context.bus.ResetBus();
    Exchanged(context);
    return true;
}

void CountFailure(bool failed, const ExchangeRecord& exchange, int& count, std::string& first) {
    if (failed && count++ == 0) {
        first = DescribeFailure(exchange);
    }
}

// With the window open, the commands that need no reply before them go out together; each
// record is told to the trace as it is judged, in order.
std::vector<ExchangeRecord> RunAhead(const CommandContext& context,
                                     std::span<const QueuedCommand> commands) {
    std::vector<ExchangeRecord> records = context.bus.RunAhead(commands);
    if (context.exchanged) {
        for (const ExchangeRecord& record : records) {
            context.exchanged(record);
        }
    }
    return records;
}

constexpr QueuedCommand kStartCommand{protocol::kCmdStart, protocol::kNoArgument};
constexpr QueuedCommand kStopCommand{protocol::kCmdStop, protocol::kNoArgument};

// The windowed probe, write or read: the start (sent ahead with the probe before, or now) is
// judged before anything follows it, so that a held bus is reset and the probe made again as in
// lockstep; a read probe's address byte is judged before the read it decides. The stop and the
// next probe's start (withNext) go out without waiting: the stop follows whatever came before
// it. Empty when the window fell back: the probe is then made again in lockstep.
std::optional<AddressProbe> ProbeAhead(const CommandContext& context, std::uint8_t addressByte,
                                       bool read, bool withNext, ScanTally& tally) {
    AddressProbe probe;
    probe.address = addressByte;
    if (tally.aheadStart) {
        probe.start = *std::exchange(tally.aheadStart, std::nullopt);
    } else {
        const std::vector<ExchangeRecord> started = RunAhead(context, {&kStartCommand, 1});
        if (started.empty()) {
            return std::nullopt;
        }
        probe.start = started.front();
    }
    if (FreedHeldBus(context, probe.start, tally)) {
        return std::nullopt;  // made again, in the window if it is still open
    }
    std::vector<QueuedCommand> commands{{protocol::kCmdWrite, addressByte}};
    if (read) {
        const std::vector<ExchangeRecord> addressed = RunAhead(context, commands);
        if (addressed.empty()) {
            return std::nullopt;
        }
        probe.addressByte = addressed.front();
        commands.clear();
        if (probe.addressByte.succeeded) {
            commands.push_back({protocol::kCmdRead, protocol::kNack});
        }
    }
    const std::size_t stopAt = commands.size();
    commands.push_back(kStopCommand);
    if (withNext) {
        commands.push_back(kStartCommand);
    }
    const std::vector<ExchangeRecord> records = RunAhead(context, commands);
    if (records.size() <= stopAt) {
        return std::nullopt;
    }
    if (read && stopAt == 1) {
        CountFailure(!records.front().succeeded, records.front(), tally.readFailures,
                     tally.firstReadFailure);
    } else if (!read) {
        probe.addressByte = records.front();
    }
    probe.stop = records[stopAt];
    if (records.size() > stopAt + 1) {
        tally.aheadStart = records.back();
    }
    return probe;
}

// The read probe: start, the read address and, where a device acknowledged it, one byte read
// with NACK, so that the device lets go of the data line before the stop.
AddressProbe ProbeWithRead(const CommandContext& context, std::uint8_t addressByte,
                           ScanTally& tally) {
    CBusAdapter& bus = context.bus;
    AddressProbe probe;
    probe.address = addressByte;
    bus.SendStart();
    probe.start = bus.LastExchange();
    Exchanged(context);
    if (FreedHeldBus(context, probe.start, tally)) {
        return ProbeWithRead(context, addressByte, tally);
    }
    const bool acknowledged = bus.WriteByte(addressByte);
    probe.addressByte = bus.LastExchange();
    Exchanged(context);
    if (acknowledged) {
        std::uint8_t byte = 0;
        CountFailure(!bus.ReadByte(byte, protocol::kNack), bus.LastExchange(), tally.readFailures,
                     tally.firstReadFailure);
        Exchanged(context);
    }
    bus.SendStop();
    probe.stop = bus.LastExchange();
    Exchanged(context);
    return probe;
}

// The write probe: the dialog's, start, the write address, stop.
AddressProbe ProbeWithWrite(const CommandContext& context, std::uint8_t addressByte,
                            ScanTally& tally) {
    AddressProbe probe = ProbeAddress(context.bus, addressByte);
    if (context.exchanged) {
        for (const ExchangeRecord* exchange : {&probe.start, &probe.addressByte, &probe.stop}) {
            context.exchanged(*exchange);
        }
    }
    if (FreedHeldBus(context, probe.start, tally)) {
        return ProbeWithWrite(context, addressByte, tally);
    }
    return probe;
}

// Where i2cdetect reads rather than writes by default: a quick write at 0x50..0x5f is known to
// corrupt the Atmel AT24RF08 EEPROM, and 0x30..0x37 is where EEPROMs such as the 34C02 take
// their write-protection commands.
bool ReadsByDefault(unsigned address) {
    return (address >= 0x30 && address <= 0x37) || (address >= 0x50 && address <= 0x5F);
}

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

AddressProbe MakeProbe(const CommandContext& context, const ScanRequest& request, unsigned address,
                       ScanTally& tally) {
    const auto value = static_cast<std::uint16_t>(address);
    const bool read = ProbesWithRead(request.probe, address);
    const std::uint8_t addressByte = transaction::AddressByte7(value, read);
    while (context.bus.Windowed()) {
        const bool held = tally.heldBusReset;
        if (std::optional<AddressProbe> probe =
                ProbeAhead(context, addressByte, read, address < request.last, tally)) {
            return *probe;
        }
        if (held == tally.heldBusReset) {
            break;  // the window fell back
        }
    }
    return read ? ProbeWithRead(context, addressByte, tally)
                : ProbeWithWrite(context, addressByte, tally);
}

void Probe(const CommandContext& context, const ScanRequest& request, unsigned address,
           ScanTally& tally) {
    const AddressProbe probe = MakeProbe(context, request, address, tally);
    CountFailure(!probe.start.succeeded, probe.start, tally.startFailures, tally.firstStartFailure);
    CountFailure(!probe.stop.succeeded, probe.stop, tally.stopFailures, tally.firstStopFailure);
    tally.watch.Add(probe);
    switch (probe.Outcome()) {
        case ProbeOutcome::Present:
            tally.results[address] = ProbeResult::Present;
            break;
        case ProbeOutcome::Absent:
            tally.results[address] = ProbeResult::Absent;
            break;
        case ProbeOutcome::NoReply:
            tally.results[address] = ProbeResult::NoReply;
            break;
        case ProbeOutcome::NotUnderstood:
            tally.results[address] = ProbeResult::NotUnderstood;
            break;
    }
}

// --list always scans the dialog's way: every even address byte 00..fe, each with a write.
ScanRequest Effective(const ScanRequest& request) {
    if (!request.list) {
        return request;
    }
    return ScanRequest{
        .list = true, .probe = ScanProbe::QuickWrite, .first = 0, .last = kMaxAddress7};
}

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
    const int inRange = static_cast<int>(request.last - request.first) + 1;
    return inRange - tally.watch.Probed() + tally.watch.Unanswered();
}

bool Complete(const ScanTally& tally, const ScanRequest& request) {
    return Unknown(tally, request) == 0 && tally.watch.NotUnderstood() == 0;
}

std::string FoundText(const ScanTally& tally) {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t address : Found(tally)) {
        bytes.push_back(transaction::AddressByte7(address, false));
    }
    return FoundAddressesText(bytes);
}

void ReportFailures(const CommandContext& context, const ScanTally& tally,
                    const ScanRequest& request) {
    const int inRange = static_cast<int>(request.last - request.first) + 1;
    if (tally.stoppedAt) {
        ErrorLine(context)
            << kCommand << ": the adapter stopped answering (" << kSilentProbesToGiveUp
            << " probes in a row without a byte back for the address): addresses from "
            << CHexByte(static_cast<std::uint8_t>(*tally.stoppedAt)) << " on were not probed\n";
    }
    if (const int unknown = Unknown(tally, request); unknown > 0) {
        ErrorLine(context) << kCommand << ": " << unknown << " of " << inRange
                           << " addresses went unanswered (marked XX): this is not the whole bus\n";
    }
    if (const int notUnderstood = tally.watch.NotUnderstood(); notUnderstood > 0) {
        ErrorLine(context) << kCommand << ": the adapter's replies were not understood on "
                           << notUnderstood << " of "
                           << Counted(static_cast<std::size_t>(tally.watch.Probed()), "probe")
                           << " (a start or stop not confirmed, marked XX): this is not the "
                              "whole bus\n";
    }
    if (request.list && !Complete(tally, request)) {
        ErrorLine(context) << kCommand << ": found so far: " << FoundText(tally) << '\n';
    }
    if (tally.startFailures > 0) {
        ErrorLine(context) << kCommand << ": start failed on " << tally.startFailures << " of "
                           << Counted(static_cast<std::size_t>(tally.watch.Probed()), "probe")
                           << " (first: " << tally.firstStartFailure << ")\n";
    }
    if (tally.readFailures > 0) {
        ErrorLine(context) << kCommand << ": the read after the address failed on "
                           << Counted(static_cast<std::size_t>(tally.readFailures), "probe")
                           << " (first: " << tally.firstReadFailure << ")\n";
    }
    if (tally.stopFailures > 0) {
        ErrorLine(context) << kCommand << ": stop failed on " << tally.stopFailures << " of "
                           << Counted(static_cast<std::size_t>(tally.watch.Probed()), "probe")
                           << " (first: " << tally.firstStopFailure << ")\n";
    }
}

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
    constexpr const char* kProbeNames[] = {"safest", "write", "read"};
    result["probe"] = kProbeNames[static_cast<int>(request.probe)];
    result["first"] = request.first;
    result["last"] = request.last;
    nlohmann::json cells = nlohmann::json::array();
    for (unsigned address = request.first; address <= request.last; ++address) {
        cells.push_back({{"address", address}, {"state", StateName(tally.results[address])}});
    }
    result["cells"] = std::move(cells);
    result["found"] = Found(tally);
    result["unanswered"] = Unknown(tally, request);
    result["notUnderstood"] = tally.watch.NotUnderstood();
    result["adapterStopped"] = tally.stoppedAt.has_value();
    result["complete"] = Complete(tally, request);
    if (request.list) {
        result["text"] = FoundText(tally);
    }
}

}  // namespace

int Run(const CommandContext& context, const ScanRequest& asked) {
    const ScanRequest request = Effective(asked);
    ScanTally tally;
    tally.results.fill(ProbeResult::Skipped);
    for (unsigned address = request.first; address <= request.last; ++address) {
        if (int signal = context.pendingSignal()) {
            return kExitSignalBase + signal;
        }
        // A device that is gone (unplugged) ends the scan at once, with its reason.
        if (DeviceGone(context)) {
            ErrorLine(context) << "scan: " << DescribeFailure(context.bus.LastExchange()) << '\n';
            return kExitBusFailure;
        }
        if (tally.watch.AdapterStopped()) {
            tally.stoppedAt = address;
            for (unsigned rest = address; rest <= request.last; ++rest) {
                tally.results[rest] = ProbeResult::NoReply;
            }
            break;
        }
        Probe(context, request, address, tally);
    }
    if (tally.aheadStart) {
        // A start sent ahead for a probe the scan did not make: the bus is given back.
        tally.aheadStart.reset();
        context.bus.SendStop();
        Exchanged(context);
    }

    if (context.json != nullptr) {
        FillJson(context.json->Result(), tally, request);
    }
    if (!request.list) {
        context.out << FormatScanGrid(tally.results);
    } else if (Complete(tally, request)) {
        context.out << FoundText(tally) << '\n';
    }
    ReportFailures(context, tally, request);
    const bool failed = !Complete(tally, request) || tally.startFailures > 0 ||
                        tally.stopFailures > 0 || tally.readFailures > 0;
    return failed ? kExitBusFailure : kExitOk;
}

namespace {

ParsedCommand ParseScanWords(std::span<const std::string> words) {
    ScanRequest request;
    std::vector<std::string> rest;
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
    const bool all = split.Has('a');
    const unsigned lowest = all ? 0 : kFirstCommonAddress;
    const unsigned highest = all ? kMaxAddress7 : kLastCommonAddress;
    request.first = lowest;
    request.last = highest;
    if (split.operands.size() == 1 || split.operands.size() > 2) {
        throw UsageError("scan: FIRST and LAST go together (scan [-a] [FIRST LAST]), got " +
                         std::to_string(split.operands.size()) + " operand" +
                         (split.operands.size() == 1 ? "" : "s"));
    }
    if (split.operands.size() == 2) {
        const std::string range = CHexByte(static_cast<std::uint8_t>(lowest)) + " to " +
                                  CHexByte(static_cast<std::uint8_t>(highest)) +
                                  (all ? "" : "; -a allows 0x00 to 0x7f");
        const char* names[] = {"FIRST", "LAST"};
        unsigned* bounds[] = {&request.first, &request.last};
        for (int i = 0; i < 2; ++i) {
            const std::string& text = split.operands[static_cast<std::size_t>(i)];
            auto value = ParseNumber(text, highest);
            if (!value || *value < lowest) {
                throw UsageError("scan: bad " + std::string(names[i]) + " '" + text + "' (" +
                                 NumberProblem(text, range) + ")");
            }
            *bounds[i] = *value;
        }
        if (request.first > request.last) {
            throw UsageError("scan: FIRST " + split.operands[0] + " is after LAST " +
                             split.operands[1]);
        }
    }
    return {request, split.Has('y')};
}

}  // namespace

ParsedCommand ParseScanRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber(kCommand, words, "", ParseScanWords);
}

std::optional<Question> QuestionFor(const ScanRequest&) {
    return std::nullopt;
}

std::vector<std::string> WordsOf(const ScanRequest& request) {
    std::vector<std::string> words;
    if (request.list) {
        words.emplace_back(kListOption);
    }
    if (request.probe != ScanProbe::Safest) {
        words.emplace_back(request.probe == ScanProbe::ReceiveByte ? "-r" : "-q");
    }
    words.emplace_back("-a");
    words.push_back(CHexByte(static_cast<std::uint8_t>(request.first)));
    words.push_back(CHexByte(static_cast<std::uint8_t>(request.last)));
    return words;
}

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
