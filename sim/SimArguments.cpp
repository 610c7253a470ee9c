// The command line of vorn-sim: one table of options, each applied by a small function, and the
// help text made from the same table.
#include "sim/SimArguments.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/HexText.h"
#include "base/WrapText.h"
#include "sim/Bus.h"
#include "sim/DeviceKinds.h"
#include "sim/OptionValues.h"
#include "sim/SimOptions.h"

namespace vorn::sim {

namespace {

using Section = OptionSection;

// One block of the help text: MakeUsage prints the heading, then the lines whose section matches,
// then the trailer.
struct SectionText {
    Section section;
    std::string_view heading;
    std::string_view trailer;  // after the section's options
};

// The order here is the order of the blocks in the help text. A section without a row is not
// printed, and neither are the options and faults that belong to it, so a new section needs a row
// here.
constexpr std::array kSections = {
    SectionText{
        Section::Devices,
        "Devices (ADDR: the 8-bit write address in hex, with or without 0x, as the dialog takes\n"
        "it: a0 for the 7-bit address 0x50; repeatable):",
        "  Without --device: eeprom@a0 rtc@d0 sensor@90 (with or without --device-10bit).\n"},
    SectionText{Section::Identification, "Identification (sent when the program pulses DTR):", ""},
    SectionText{
        Section::CommandFaults, "Command faults (one at a time):",
        "\nUnknown command codes are answered with the single status byte ee. A read while "
        "no\ndevice drives the bus returns ff with status b2, as a pulled-up line reads.\n"},
    SectionText{Section::BusFaults, "Bus faults (with any of the above):", ""},
    SectionText{Section::Timing, "Timing:", ""},
    SectionText{Section::Output, "Output:", ""},
};

// The parse so far: the arguments and what the checks at the end need to know.
struct Parsing {
    // Filled option by option and moved out only after CheckConsistency has passed, so a failed
    // parse hands out no half-filled configuration.
    SimArguments result;
    // Kept apart from the device list, because an empty list by itself means that the default
    // devices are filled in at the end.
    bool noDevices = false;
    // Tells that --ident was used whatever text it set; the check against the silent and zero-byte
    // faults needs to know that.
    bool identGiven = false;
};

using Outcome = OptionOutcome;

// ---- Device kinds ----

// "eeprom@ADDR": the kind and the address text after the '@'.
std::optional<std::pair<DeviceKind, std::string_view>> SplitPlacement(std::string_view value) {
    // Splits at the first '@': "eeprom@a0" gives the kind eeprom and the text "a0". "eeprom@" gets
    // through with an empty address text, which is left to the caller's address parser.
    const auto at = value.find('@');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    // The registry's word, not the argument's: the placement outlives the command line.
    const std::optional<DeviceKindEntry> kind = FindDeviceKind(value.substr(0, at));
    // An unknown kind and a missing '@' look the same to the callers, which answer both with the
    // list of known kinds.
    if (!kind) {
        return std::nullopt;
    }
    return std::pair{kind->word, value.substr(at + 1)};
}

// "expected eeprom@ADDR, rtc@ADDR or sensor@ADDR", from the kinds there are.
std::string ExpectedPlacement() {
    const std::vector<DeviceKindEntry> kinds = DeviceKinds();
    std::string text = "expected ";
    // The separator goes before each word but the first. The test for the first comes before the
    // test for the last, so a single kind gets no "or" in front of it.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ";
        text += std::string(kinds[i].word) + "@ADDR";
    }
    return text;
}

// An Outcome is empty on success and otherwise holds the error text, without the option's name,
// which ParseSimArguments puts in front. The checks come before the push_back, so the list holds
// only even addresses, each of them once.
Outcome ApplyDevice(Parsing& p, std::string_view value) {
    const auto placement = SplitPlacement(value);
    if (!placement) {
        return ExpectedPlacement();
    }
    const auto address = ParseHexByte(placement->second);
    if (!address) {
        return "address is not a hex byte";
    }
    // The address is kept in its 8-bit form, where the lowest bit tells a read from a write: a0 is
    // taken, a1 is refused and not rounded down.
    if ((*address & kReadBit) != 0) {
        return "address " + base::HexDigits(*address, 2) +
               " is odd: ADDR is the 8-bit write address, even (a0 for the 7-bit address 0x50, "
               "whose read address is a1)";
    }
    auto& devices = p.result.config.devices;
    if (std::any_of(devices.begin(), devices.end(),
                    [&](const DevicePlacement& other) { return other.address == *address; })) {
        return "two devices at the same address";
    }
    devices.push_back({placement->first, *address});
    return std::nullopt;
}

// Does not look for duplicates or for clashes with a 7-bit device. CheckTenBitPlacements does that
// after the last option, since a --device that clashes may still follow on the command line.
Outcome ApplyTenBitDevice(Parsing& p, std::string_view value) {
    const auto placement = SplitPlacement(value);
    if (!placement) {
        return ExpectedPlacement();
    }
    const auto address = ParseTenBitAddress(placement->second);
    if (!address) {
        return "address is not a 10-bit address in hex (000 to 3ff)";
    }
    p.result.config.tenBitDevices.push_back({placement->first, *address});
    return std::nullopt;
}

// Only notes the wish. The conflict with --device is found in CheckConsistency, so both orders on
// the command line give the same error.
Outcome ApplyNoDevices(Parsing& p, std::string_view) {
    p.noDevices = true;
    return std::nullopt;
}

// ---- Faults ----

struct FaultEntry {
    // The '=' stays part of the word, so ApplyFault can match it as a prefix and cut off exactly
    // its length.
    std::string_view word;      // a word ending in '=' takes the rest as its argument
    std::string_view synopsis;  // the word as help shows it
    Section section;
    std::string_view help;
    // Gets the text after the '=', or an empty text for a word without one.
    Outcome (*apply)(Parsing&, std::string_view argument);
};

// The fault is a template argument so that each instance is a plain function with the signature
// that FaultEntry::apply needs, which lets the table be constexpr. Naming the same fault twice is
// refused as well, since the test is only for None.
template <CommandFault fault>
Outcome SetCommandFault(Parsing& p, std::string_view) {
    if (p.result.config.commandFault != CommandFault::None) {
        return "only one command fault at a time";
    }
    p.result.config.commandFault = fault;
    return std::nullopt;
}

// Has a field of its own beside the command fault, so one of each can be combined: long-ident
// together with echo passes.
template <IdentFault fault>
Outcome SetIdentFault(Parsing& p, std::string_view) {
    if (p.result.config.identFault != IdentFault::None) {
        return "only one identification fault at a time";
    }
    p.result.config.identFault = fault;
    return std::nullopt;
}

// A plain flag with no test for others: it goes with any command or identification fault, and
// giving it twice changes nothing.
Outcome SetStuckBus(Parsing& p, std::string_view) {
    p.result.config.stuckBus = true;
    return std::nullopt;
}

Outcome SetFixedReply(Parsing& p, std::string_view argument) {
    // Takes the place of the command fault before it looks at the bytes, so after another command
    // fault the user hears about the clash and not about the bytes. A filled Outcome is the error,
    // an empty one means go on.
    if (auto taken = SetCommandFault<CommandFault::FixedReply>(p, argument)) {
        return taken;
    }
    const auto bytes = ParseHexByteList(argument);
    if (!bytes || bytes->size() > kMaxReplyLength) {
        return "reply= takes one or two hex bytes, e.g. reply=b2,5a";
    }
    SimConfig& config = p.result.config;
    // Starts from an empty reply, then adds the bytes in the order given: "b2,5a" pushes b2 and
    // then 5a.
    config.fixedReply = Reply{};
    for (const std::uint8_t byte : *bytes) {
        config.fixedReply.Push(byte);
    }
    return std::nullopt;
}

// The section decides under which heading a fault appears in the help, not how it is parsed:
// no-ident is listed under the identification although --fault itself belongs to the command
// faults.
constexpr std::array kFaults = {
    FaultEntry{"no-ident", "no-ident", Section::Identification,
               "send nothing: a port with no board behind it", SetIdentFault<IdentFault::Silent>},
    FaultEntry{"zero-ident", "zero-ident", Section::Identification, "send one zero byte",
               SetIdentFault<IdentFault::ZeroByte>},
    FaultEntry{"long-ident", "long-ident", Section::Identification,
               "send 25 bytes, more than the program reads", SetIdentFault<IdentFault::TooLong>},
    FaultEntry{"no-reply", "no-reply", Section::CommandFaults, "answer no command",
               SetCommandFault<CommandFault::NoReply>},
    FaultEntry{"wrong-status", "wrong-status", Section::CommandFaults,
               "the status byte is the success code with bit 0 flipped",
               SetCommandFault<CommandFault::WrongStatus>},
    FaultEntry{"echo", "echo", Section::CommandFaults,
               "send the command's two bytes back instead of the reply",
               SetCommandFault<CommandFault::Echo>},
    FaultEntry{"late", "late", Section::CommandFaults,
               "send the reply only after --late-ms (default 150)",
               SetCommandFault<CommandFault::Late>},
    FaultEntry{"reply=", "reply=HH[,HH]", Section::CommandFaults,
               "send these one or two bytes instead of the reply", SetFixedReply},
    FaultEntry{"stuck-bus", "stuck-bus", Section::BusFaults,
               "a held data line stays held after a bus reset too: every start\n"
               "fails (status e0) from then on",
               SetStuckBus},
};

Outcome ApplyFault(Parsing& p, std::string_view value) {
    for (const FaultEntry& fault : kFaults) {
        const bool takesArgument = fault.word.ends_with('=');
        // Only words ending in '=' match as a prefix; the others must match in full. "reply=b2,5a"
        // hands "b2,5a" to SetFixedReply, "reply" without the '=' is an unknown fault, and so is
        // "late1".
        if (takesArgument ? value.starts_with(fault.word) : value == fault.word) {
            // For a word without an argument, substr at value.size() is valid and gives the empty
            // text.
            return fault.apply(p, value.substr(takesArgument ? fault.word.size() : value.size()));
        }
    }
    return "unknown fault";
}

Outcome ApplyFaultOn(Parsing& p, std::string_view value) {
    const auto codes = ParseHexByteList(value);
    if (!codes) {
        return "expected hex command codes, e.g. a3 or a1,a2";
    }
    // Inserts, so a repeated --fault-on adds codes to the earlier ones. Whether there is a command
    // fault to narrow down is checked at the end, because --fault may come later.
    p.result.config.faultCodes.insert(codes->begin(), codes->end());
    return std::nullopt;
}

Outcome ApplyFaultAt(Parsing& p, std::string_view value) {
    const auto numbers = ParseOrdinalList(value);
    if (!numbers) {
        return "expected command numbers from 1, e.g. 2 or 1,3 (each at most 4294967295)";
    }
    // Repeated options add up here too, as with --fault-on.
    p.result.config.faultAt.insert(numbers->begin(), numbers->end());
    return std::nullopt;
}

// ---- Numbers ----

// A reply later than a minute is no longer a late reply but none; it also keeps every wait
// within what poll() can be given.
constexpr NumberRange<unsigned> kLateRange{"milliseconds", 0, 60'000};
// Zero is allowed, and the upper end is whatever the counter's type can hold.
constexpr NumberRange<unsigned> kDisconnectRange{"commands", 0,
                                                 std::numeric_limits<unsigned>::max()};

// Sets the delay only; the late fault itself has to be chosen with --fault late, before or after
// this option.
Outcome ApplyLateMs(Parsing& p, std::string_view value) {
    return WithNumber(value, kLateRange, [&](unsigned ms) {
        p.result.config.lateReply = std::chrono::milliseconds(ms);
    });
}

Outcome ApplyDisconnectAfter(Parsing& p, std::string_view value) {
    return WithNumber(value, kDisconnectRange,
                      [&](unsigned count) { p.result.config.disconnectAfter = count; });
}

// ---- Everything else ----

Outcome ApplyIdent(Parsing& p, std::string_view value) {
    // An empty text can get here through "--ident=" or an empty argument. It is refused so that
    // silence has one spelling, the no-ident fault.
    if (value.empty()) {
        return "empty text; use --fault no-ident for a silent board";
    }
    p.result.config.ident.assign(value.begin(), value.end());
    p.identGiven = true;
    return std::nullopt;
}

// A repeated option replaces the earlier path. The path is copied into the configuration and not
// looked at here.
Outcome ApplyLink(Parsing& p, std::string_view value) {
    p.result.config.linkPath = std::string(value);
    return std::nullopt;
}

Outcome ApplyLog(Parsing& p, std::string_view value) {
    p.result.config.logPath = std::string(value);
    return std::nullopt;
}

// The last action wins: "--help --version" leaves Version. Parsing goes on after it, so a mistake
// later on the line is still reported instead of the help.
template <SimAction action>
Outcome SetAction(Parsing& p, std::string_view) {
    p.result.action = action;
    return std::nullopt;
}

// ---- The table ----

struct SimOption {
    std::string_view name;
    // Not for the help alone: ParseSimArguments takes a value for an option exactly when this text
    // is not empty.
    std::string_view value;  // the value's name in help; empty for an option without value
    Section section;
    // Lines after the first are indented under it. Empty: the option is shown by its values
    // (the kinds of --device, the faults of --fault).
    std::string_view help;
    Outcome (*apply)(Parsing&, std::string_view value);
};

// A new row needs a help text. HelpLines takes an empty one as the sign to list device kinds or,
// for any option but --device, the faults.
constexpr std::array kOptions = {
    SimOption{"--device", "KIND@ADDR", Section::Devices, "", ApplyDevice},
    SimOption{"--device-10bit", "KIND@ADDR", Section::Devices,
              "the same kinds at a 10-bit address in hex, 000 to 3ff, e.g.\n"
              "eeprom@2a5; it is addressed with 11110xx0 (xx = address bits\n"
              "9..8) and the low byte, a read after a repeated start with\n"
              "11110xx1 alone; adds to the devices above (repeatable)",
              ApplyTenBitDevice},
    SimOption{"--no-devices", "", Section::Devices, "an empty bus (every address is NACKed)",
              ApplyNoDevices},
    SimOption{"--ident", "TEXT", Section::Identification,
              "identification text (default \"VORN 2-Wire Sim 1.0\")", ApplyIdent},
    SimOption{"--fault", "KIND", Section::CommandFaults, "", ApplyFault},
    SimOption{"--fault-on", "CODES", Section::CommandFaults,
              "apply the command fault only to these codes, e.g. a3 or a1,a2", ApplyFaultOn},
    SimOption{"--fault-at", "N[,N...]", Section::CommandFaults,
              "apply it only to the N-th of the commands it is for (those of\n"
              "--fault-on, or all), counted from 1: --fault-on a1 --fault-at 2\n"
              "hits the second write",
              ApplyFaultAt},
    SimOption{"--late-ms", "MS", Section::CommandFaults, "delay of a late reply, 0 to 60000",
              ApplyLateMs},
    SimOption{"--disconnect-after", "N", Section::CommandFaults,
              "answer N commands, then close the board's side when the next\n"
              "one arrives (the program sees a hang-up)",
              ApplyDisconnectAfter},
    SimOption{"--link", "PATH", Section::Output,
              "also make a symlink PATH to the terminal (removed at exit;\n"
              "an existing file that is not a symlink, or the link of a\n"
              "board still running, is never replaced)",
              ApplyLink},
    SimOption{"--log", "FILE", Section::Output,
              "one line per event: open, purge, dtr-pulse, ident <hex>|-,\n"
              "cmd <code> <arg> -> <reply hex>|- [(late)], stop-while-sending,\n"
              "dtr-drop, close, disconnect, rx-overrun <bytes lost>",
              ApplyLog},
    SimOption{"--help", "", Section::Output, "this text", SetAction<SimAction::Help>},
    SimOption{"--version", "", Section::Output, "the version", SetAction<SimAction::Version>},
};

// ---- Reading the command line ----

// A 7-bit device on the byte 11110xx0 would answer the first byte of every 10-bit address
// with those high bits.
Outcome CheckTenBitPlacements(const SimConfig& config) {
    for (std::size_t i = 0; i < config.tenBitDevices.size(); ++i) {
        const TenBitPlacement& placement = config.tenBitDevices[i];
        // Compares with the earlier placements only, so each pair is looked at once and the first
        // placement has nothing to compare with.
        for (std::size_t j = 0; j < i; ++j) {
            if (config.tenBitDevices[j].address == placement.address) {
                return "--device-10bit: two devices at the same address";
            }
        }
        for (const DevicePlacement& other : config.devices) {
            // The first byte carries the two high address bits: 2a5 is binary 10 1010 0101, so xx
            // is 10 and the byte is 11110100, f4. A --device at f4 therefore clashes with
            // eeprom@2a5, while one at f2 does not.
            if (other.address == TenBitFirstByte(placement.address)) {
                return "--device-10bit: the 8-bit address of a --device is the first byte of "
                       "this 10-bit address";
            }
        }
    }
    return std::nullopt;
}

// Checks the combination of options once all are read.
Outcome CheckConsistency(const Parsing& p) {
    const SimConfig& config = p.result.config;
    // Both lists hold only what the user placed, because the default devices are not filled in
    // until this check has passed.
    if (p.noDevices && (!config.devices.empty() || !config.tenBitDevices.empty())) {
        return "--no-devices and --device or --device-10bit exclude each other";
    }
    if (auto error = CheckTenBitPlacements(config)) {
        return error;
    }
    // Only command faults satisfy this. An identification fault or stuck-bus leaves commandFault
    // at None, so "--fault stuck-bus --fault-on a3" is an error.
    if ((!config.faultCodes.empty() || !config.faultAt.empty()) &&
        config.commandFault == CommandFault::None) {
        return "--fault-on and --fault-at need a command fault (no-reply, wrong-status, echo, "
               "late, reply=)";
    }
    // The too-long identification is left out on purpose: --ident together with long-ident is
    // accepted.
    if (p.identGiven &&
        (config.identFault == IdentFault::Silent || config.identFault == IdentFault::ZeroByte)) {
        return "--ident has no effect with --fault no-ident or zero-ident";
    }
    return std::nullopt;
}

// An option of the table or a registered one, as the parser uses it.
struct FoundOption {
    // Empty for an option without a value, for table options and registered ones alike.
    std::string_view value;
    std::function<Outcome(Parsing&, std::string_view)> apply;
};

// The short names, as every program of the project takes them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kShortNames = {{
    {"-h", "--help"},
    {"-V", "--version"},
}};

// The reverse lookup, for the help; empty when the option has no short name.
std::string_view ShortNameOf(std::string_view name) {
    for (const auto& [shortName, longName] : kShortNames) {
        if (longName == name) {
            return shortName;
        }
    }
    return {};
}

// Turns a short name into the long one, then searches the table before the registered options. A
// registered option with the name of a table option is therefore never reached.
std::optional<FoundOption> FindOption(std::string_view name) {
    for (const auto& [shortName, longName] : kShortNames) {
        if (name == shortName) {
            name = longName;
        }
    }
    const auto own = std::find_if(kOptions.begin(), kOptions.end(),
                                  [&](const SimOption& option) { return option.name == name; });
    if (own != kOptions.end()) {
        return FoundOption{own->value, own->apply};
    }
    for (const OptionEntry& entry : RegisteredOptions()) {
        if (entry.name == name) {
            // Registered options see only the configuration, not the rest of Parsing; the lambda
            // adapts them to the table's signature. It holds its own copy of the function, so it
            // does not depend on the entry of the loop.
            return FoundOption{entry.value, [apply = entry.apply](Parsing& p, std::string_view v) {
                                   return apply(p.result.config, v);
                               }};
        }
    }
    return std::nullopt;
}

// Callers pass the name as the user typed it, so a mistake with -h is reported for -h and not for
// --help.
ParseError Error(std::string_view option, std::string_view what) {
    return {std::string(option) + ": " + std::string(what)};
}

// ---- Help ----

struct HelpLine {
    Section section;
    std::string synopsis;
    std::string_view help;
};

// Flattens the options, the device kinds and the faults into one list, so that MakeUsage needs no
// special cases. The table's options come first and the registered ones after them, an order that
// holds within each section.
std::vector<HelpLine> HelpLines() {
    std::vector<HelpLine> lines;
    for (const SimOption& option : kOptions) {
        const std::string_view shortName = ShortNameOf(option.name);
        // Gives "-h, --help" for an option with a short name and "--link PATH" for one with a
        // value; the separators appear only when there is something to separate.
        const std::string synopsis = std::string(shortName) + (shortName.empty() ? "" : ", ") +
                                     std::string(option.name) +
                                     (option.value.empty() ? "" : " ") + std::string(option.value);
        if (!option.help.empty()) {
            lines.push_back({option.section, synopsis, option.help});
        } else if (option.apply == ApplyDevice) {
            for (const DeviceKindEntry& kind : DeviceKinds()) {
                lines.push_back({option.section,
                                 std::string(option.name) + " " + std::string(kind.word) + "@ADDR",
                                 kind.help});
            }
        } else {
            // Each fault brings its own section, so the lines of --fault are spread over several
            // blocks.
            for (const FaultEntry& fault : kFaults) {
                lines.push_back({fault.section,
                                 std::string(option.name) + " " + std::string(fault.synopsis),
                                 fault.help});
            }
        }
    }
    for (const OptionEntry& entry : RegisteredOptions()) {
        lines.push_back(
            {entry.section,
             std::string(entry.name) + (entry.value.empty() ? "" : " ") + std::string(entry.value),
             entry.help});
    }
    // Grouped by section, each in the table's order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const HelpLine& a, const HelpLine& b) { return a.section < b.section; });
    return lines;
}

// Builds each block as two columns, synopsis and help. The registries are read here, so only kinds
// and options registered by this time appear.
std::string MakeUsage() {
    constexpr std::size_t kHelpColumn = 27;
    std::string text =
        "Usage: vorn-sim [options]\n\n"
        "A virtual VORN 2-Wire adapter board on a pseudo-terminal. It prints the terminal's\n"
        "path as its first line, then serves the program that opens it until SIGINT,\n"
        "SIGTERM or SIGHUP.\n";
    const std::vector<HelpLine> lines = HelpLines();
    for (const SectionText& section : kSections) {
        text += "\n";
        text += section.heading;
        text += "\n";
        for (const HelpLine& line : lines) {
            if (line.section != section.section) {
                continue;
            }
            std::string row = "  " + line.synopsis;
            // At least one space must remain between the columns. "  --device-10bit KIND@ADDR" has
            // 26 characters and gets one space; a row of 27 or more would touch its help, so the
            // help moves down a line.
            if (row.size() < kHelpColumn) {
                row.resize(kHelpColumn, ' ');
            } else {  // too long a synopsis: its help on the next line
                row += "\n" + std::string(kHelpColumn, ' ');
            }
            // Wrapped to the width right of the column, since each line of it is indented by that
            // much below. The string has a name because the view that the loop cuts down points
            // into it.
            const std::string filled =
                base::WrapText(line.help, base::kTerminalColumns - kHelpColumn);
            std::string_view help = filled;
            // Runs once even for an empty help, so each row ends with a newline. The indent is
            // added only when another line follows; for the last line newline is npos, and substr
            // then takes all the rest.
            while (true) {
                const auto newline = help.find('\n');
                row += help.substr(0, newline);
                row += "\n";
                if (newline == std::string_view::npos) {
                    break;
                }
                help.remove_prefix(newline + 1);
                row += std::string(kHelpColumn, ' ');
            }
            text += row;
        }
        text += section.trailer;
    }
    text += R"(
Examples:
  vorn-sim --link /tmp/vorn0 --log /tmp/vorn0.log &
  sleep 0.2; VORN_COM1=$(readlink /tmp/vorn0) vorn-cli scan
  kill %1

  vorn-sim --link /tmp/vorn0 --device-10bit eeprom@2a5 &
  sleep 0.2; export VORN_COM1=$(readlink /tmp/vorn0)
  vorn-cli dump -y -s --ten-bit 0x2a5
  kill %1

  coproc SIM { vorn-sim --device eeprom@a0 --fault wrong-status --fault-on a3; }
  read -r port <&"${SIM[0]}"; VORN_COM1=$port vorn-cli scan
)";
    // The prose between the tables (the introduction, the sections' headings and notes) filled
    // to the terminal too.
    return base::WrapText(text, base::kTerminalColumns);
}

}  // namespace

// Applies the options from left to right and stops at the first error. Rules that involve several
// options wait for CheckConsistency, and the default devices come last. Needs argc to be at least
// 1, since argv[0] is skipped.
std::variant<SimArguments, ParseError> ParseSimArguments(int argc, const char* const argv[]) {
    Parsing p;
    // Starts from no devices, so that an empty list at the end means that no --device was given.
    p.result.config.devices.clear();
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--name value" or "--name=value".
        std::string_view name = args[i];
        std::optional<std::string_view> value;
        // Splits at the first '=' only: "--fault=reply=b2" gives the name --fault and the value
        // "reply=b2". Short names are not split, so "-h=x" is an unknown option.
        if (const auto eq = name.find('=');
            name.starts_with("--") && eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const std::optional<FoundOption> option = FindOption(name);
        if (!option) {
            return Error(name, "unknown option (see --help)");
        }
        const bool takesValue = !option->value.empty();
        // Reached only by the "=" form, even with nothing behind it: "--help=" is refused. In
        // "--help x" the x is read as the next option and fails there.
        if (!takesValue && value) {
            return Error(name, "takes no value");
        }
        if (takesValue && !value) {
            if (i + 1 == args.size()) {
                return Error(name, "needs a value");
            }
            // Takes the next argument as it is, even when it begins with "--", and moves i past it
            // so that it is not read as an option.
            value = args[++i];
        }
        if (const Outcome error = option->apply(p, value.value_or(""))) {
            return Error(name, *error);
        }
    }
    // Returned without an option's name in front, because these texts name the options involved
    // themselves.
    if (const Outcome error = CheckConsistency(p)) {
        return ParseError{*error};
    }
    // Ten-bit devices do not count here: with --device-10bit alone the default devices are on the
    // bus as well. With --no-devices the list stays empty.
    if (!p.noDevices && p.result.config.devices.empty()) {
        p.result.config.devices = DefaultDevices();
    }
    // A member of a local is not moved by itself on return, so without std::move the whole
    // configuration would be copied.
    return std::move(p.result);
}

// Made on the first call and kept for the rest of the run, so the returned view stays valid after
// the call.
std::string_view SimUsage() {
    static const std::string usage = MakeUsage();
    return usage;
}

}  // namespace vorn::sim
