// The command line of vorn-sim, parsed into a configuration.
#include "sim/SimArguments.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "sim/Bus.h"

namespace vorn::sim {

namespace {

constexpr int kHexBase = 16;
constexpr unsigned kMaxAddress = 0xFF;
constexpr std::string_view kHexPrefix = "0x";
constexpr std::string_view kHexPrefixUpper = "0X";

const std::map<std::string_view, DeviceKind> kDeviceKinds = {
    {"eeprom", DeviceKind::Eeprom}, {"rtc", DeviceKind::Rtc}, {"sensor", DeviceKind::Sensor}};

const std::map<std::string_view, CommandFault> kCommandFaults = {
    {"no-reply", CommandFault::NoReply},
    {"wrong-status", CommandFault::WrongStatus},
    {"echo", CommandFault::Echo},
    {"late", CommandFault::Late}};

constexpr std::string_view kFixedReplyPrefix = "reply=";

const std::map<std::string_view, IdentFault> kIdentFaults = {{"no-ident", IdentFault::Silent},
                                                             {"zero-ident", IdentFault::ZeroByte},
                                                             {"long-ident", IdentFault::TooLong}};

const std::set<std::string_view> kValueOptions = {
    "--device",         "--device-10bit", "--ident",   "--fault",
    "--fault-on",       "--fault-at",     "--late-ms", "--disconnect-after",
    "--write-cycle-ms", "--temperature",  "--log",     "--link",
    "--flood"};

std::optional<unsigned> ParseHex(std::string_view text) {
    if (text.starts_with(kHexPrefix) || text.starts_with(kHexPrefixUpper)) {
        text.remove_prefix(kHexPrefix.size());
    }
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, kHexBase);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint16_t> ParseTenBitAddress(std::string_view text) {
    const auto value = ParseHex(text);
    if (!value || *value > kMaxTenBitAddress) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint8_t> ParseAddress(std::string_view text) {
    const auto value = ParseHex(text);
    if (!value || *value > kMaxAddress) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

// "a1,a2": comma-separated hex bytes, at least one.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    while (true) {
        const auto comma = text.find(',');
        const auto byte = ParseAddress(text.substr(0, comma));
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(*byte);
        if (comma == std::string_view::npos) {
            return bytes;
        }
        text.remove_prefix(comma + 1);
    }
}

// "1,3": comma-separated decimal numbers from 1, at least one.
std::optional<std::vector<unsigned>> ParseNumberList(std::string_view text) {
    std::vector<unsigned> numbers;
    while (true) {
        const auto comma = text.find(',');
        const auto number = ParseNumber<unsigned>(text.substr(0, comma));
        if (!number || *number == 0) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (comma == std::string_view::npos) {
            return numbers;
        }
        text.remove_prefix(comma + 1);
    }
}

// Walks argv, handing out option names and their values ("--name value" or "--name=value").
class OptionReader {
  public:
    OptionReader(int argc, const char* const argv[]) : m_args(argv + 1, argv + argc) {}

    bool Next() {
        if (m_index >= m_args.size()) {
            return false;
        }
        std::string_view arg = m_args[m_index++];
        m_inlineValue.reset();
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            m_inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        m_name = arg;
        return true;
    }
    std::string_view Name() const { return m_name; }
    bool HasInlineValue() const { return m_inlineValue.has_value(); }
    std::optional<std::string_view> Value() {
        if (m_inlineValue) {
            return m_inlineValue;
        }
        if (m_index >= m_args.size()) {
            return std::nullopt;
        }
        return m_args[m_index++];
    }

  private:
    std::vector<std::string_view> m_args;
    std::size_t m_index = 0;
    std::string_view m_name;
    std::optional<std::string_view> m_inlineValue;
};

ParseError Error(std::string_view option, std::string_view what) {
    return {std::string(option) + ": " + std::string(what)};
}

// "eeprom@ADDR": the kind and the address text after the '@'.
std::optional<std::pair<DeviceKind, std::string_view>> SplitPlacement(std::string_view value) {
    const auto at = value.find('@');
    const auto kind = kDeviceKinds.find(value.substr(0, at));
    if (at == std::string_view::npos || kind == kDeviceKinds.end()) {
        return std::nullopt;
    }
    return std::pair{kind->second, value.substr(at + 1)};
}

// A 7-bit device on the byte 11110xx0 would answer the first byte of every 10-bit address
// with those high bits.
std::optional<ParseError> CheckTenBitPlacements(const SimConfig& config) {
    for (std::size_t i = 0; i < config.tenBitDevices.size(); ++i) {
        const TenBitPlacement& placement = config.tenBitDevices[i];
        for (std::size_t j = 0; j < i; ++j) {
            if (config.tenBitDevices[j].address == placement.address) {
                return ParseError{"--device-10bit: two devices at the same address"};
            }
        }
        for (const DevicePlacement& other : config.devices) {
            if (other.address == TenBitFirstByte(placement.address)) {
                return ParseError{
                    "--device-10bit: the 8-bit address of a --device is the first byte of "
                    "this 10-bit address"};
            }
        }
    }
    return std::nullopt;
}

// Checks the combination of options once all are read.
std::optional<ParseError> CheckConsistency(const SimConfig& config, bool identGiven, bool noDevices,
                                           bool deviceGiven) {
    if (noDevices && (deviceGiven || !config.tenBitDevices.empty())) {
        return ParseError{"--no-devices and --device or --device-10bit exclude each other"};
    }
    if (auto error = CheckTenBitPlacements(config)) {
        return error;
    }
    if ((!config.faultCodes.empty() || !config.faultAt.empty()) &&
        config.commandFault == CommandFault::None) {
        return ParseError{
            "--fault-on and --fault-at need a command fault (no-reply, wrong-status, echo, late, "
            "reply=)"};
    }
    if (identGiven &&
        (config.identFault == IdentFault::Silent || config.identFault == IdentFault::ZeroByte)) {
        return ParseError{"--ident has no effect with --fault no-ident or zero-ident"};
    }
    return std::nullopt;
}

}  // namespace

std::variant<SimArguments, ParseError> ParseSimArguments(int argc, const char* const argv[]) {
    SimArguments result;
    SimConfig& config = result.config;
    config.devices.clear();
    bool noDevices = false;
    bool identGiven = false;
    OptionReader reader(argc, argv);

    while (reader.Next()) {
        const std::string_view name = reader.Name();
        const auto needValue = [&]() -> std::variant<std::string_view, ParseError> {
            if (auto value = reader.Value()) {
                return *value;
            }
            return Error(name, "needs a value");
        };
        const bool flag =
            name == "--help" || name == "--version" || name == "--pace" || name == "--no-devices";
        if (flag && reader.HasInlineValue()) {
            return Error(name, "takes no value");
        }
        if (name == "--help") {
            result.action = SimAction::Help;
            continue;
        }
        if (name == "--version") {
            result.action = SimAction::Version;
            continue;
        }
        if (name == "--pace") {
            config.pace = true;
            continue;
        }
        if (name == "--no-devices") {
            noDevices = true;
            continue;
        }
        if (!kValueOptions.contains(name)) {
            return Error(name, "unknown option (see --help)");
        }
        auto got = needValue();
        if (auto* error = std::get_if<ParseError>(&got)) {
            return *error;
        }
        const std::string_view value = std::get<std::string_view>(got);

        if (name == "--device") {
            const auto placement = SplitPlacement(value);
            if (!placement) {
                return Error(name, "expected eeprom@ADDR, rtc@ADDR or sensor@ADDR");
            }
            const auto address = ParseAddress(placement->second);
            if (!address) {
                return Error(name, "address is not a hex byte");
            }
            if ((*address & kReadBit) != 0) {
                return Error(name, "address must be even (the 8-bit write address)");
            }
            for (const DevicePlacement& other : config.devices) {
                if (other.address == *address) {
                    return Error(name, "two devices at the same address");
                }
            }
            config.devices.push_back({placement->first, *address});
        } else if (name == "--device-10bit") {
            const auto placement = SplitPlacement(value);
            if (!placement) {
                return Error(name, "expected eeprom@ADDR, rtc@ADDR or sensor@ADDR");
            }
            const auto address = ParseTenBitAddress(placement->second);
            if (!address) {
                return Error(name, "address is not a 10-bit address in hex (000 to 3ff)");
            }
            config.tenBitDevices.push_back({placement->first, *address});
        } else if (name == "--ident") {
            if (value.empty()) {
                return Error(name, "empty text; use --fault no-ident for a silent board");
            }
            config.ident.assign(value.begin(), value.end());
            identGiven = true;
        } else if (name == "--fault") {
            if (const auto command = kCommandFaults.find(value); command != kCommandFaults.end()) {
                if (config.commandFault != CommandFault::None) {
                    return Error(name, "only one command fault at a time");
                }
                config.commandFault = command->second;
            } else if (const auto ident = kIdentFaults.find(value); ident != kIdentFaults.end()) {
                if (config.identFault != IdentFault::None) {
                    return Error(name, "only one identification fault at a time");
                }
                config.identFault = ident->second;
            } else if (value.starts_with(kFixedReplyPrefix)) {
                if (config.commandFault != CommandFault::None) {
                    return Error(name, "only one command fault at a time");
                }
                const auto bytes = ParseHexBytes(value.substr(kFixedReplyPrefix.size()));
                if (!bytes || bytes->size() > kMaxReplyLength) {
                    return Error(name, "reply= takes one or two hex bytes, e.g. reply=b2,5a");
                }
                config.commandFault = CommandFault::FixedReply;
                config.fixedReply = Reply{};
                for (const std::uint8_t byte : *bytes) {
                    config.fixedReply.Push(byte);
                }
            } else {
                return Error(name, "unknown fault");
            }
        } else if (name == "--fault-on") {
            const auto codes = ParseHexBytes(value);
            if (!codes) {
                return Error(name, "expected hex command codes, e.g. a3 or a1,a2");
            }
            config.faultCodes.insert(codes->begin(), codes->end());
        } else if (name == "--fault-at") {
            const auto numbers = ParseNumberList(value);
            if (!numbers) {
                return Error(name, "expected command numbers from 1, e.g. 2 or 1,3");
            }
            config.faultAt.insert(numbers->begin(), numbers->end());
        } else if (name == "--late-ms") {
            const auto ms = ParseNumber<unsigned>(value);
            if (!ms) {
                return Error(name, "expected milliseconds");
            }
            config.lateReply = std::chrono::milliseconds(*ms);
        } else if (name == "--disconnect-after") {
            const auto count = ParseNumber<unsigned>(value);
            if (!count) {
                return Error(name, "expected a number of commands");
            }
            config.disconnectAfter = *count;
        } else if (name == "--flood") {
            const auto bytes = ParseNumber<std::size_t>(value);
            if (!bytes || *bytes > kMaxFloodBytes) {
                return Error(
                    name, "expected a number of bytes, at most " + std::to_string(kMaxFloodBytes));
            }
            config.floodBytes = *bytes;
        } else if (name == "--write-cycle-ms") {
            const auto ms = ParseNumber<double>(value);
            if (!ms || *ms < 0) {
                return Error(name, "expected milliseconds");
            }
            config.writeCycle = std::chrono::round<std::chrono::microseconds>(
                std::chrono::duration<double, std::milli>(*ms));
        } else if (name == "--temperature") {
            const auto celsius = ParseNumber<double>(value);
            if (!celsius || *celsius < kSensorMinimum || *celsius > kSensorMaximum) {
                return Error(name, "expected degrees Celsius from -55 to 125");
            }
            config.temperature = *celsius;
        } else if (name == "--log") {
            config.logPath = std::string(value);
        } else if (name == "--link") {
            config.linkPath = std::string(value);
        } else {
            return Error(name, "unknown option (see --help)");
        }
    }
    if (auto error = CheckConsistency(config, identGiven, noDevices, !config.devices.empty())) {
        return *error;
    }
    if (!noDevices && config.devices.empty()) {
        config.devices = DefaultDevices();
    }
    return result;
}

std::string_view SimUsage() {
    return R"(Usage: vorn-sim [options]

A virtual VORN 2-Wire adapter board on a pseudo-terminal. It prints the terminal's
path as its first line, then serves the program that opens it until SIGINT or SIGTERM.

Devices (8-bit write address in hex, with or without 0x; repeatable):
  --device eeprom@ADDR     256-byte EEPROM, 8-byte pages, busy (NACK) during its write cycle
  --device rtc@ADDR        real-time clock: BCD time at 00-06, control at 07, RAM 08-3F
  --device sensor@ADDR     temperature sensor: pointer, temperature, config, hysteresis, limit
  --device-10bit KIND@ADDR the same kinds at a 10-bit address in hex, 000 to 3ff, e.g.
                           eeprom@2a5; it is addressed with 11110xx0 (xx = address bits
                           9..8) and the low byte, a read after a repeated start with
                           11110xx1 alone; adds to the devices above (repeatable)
  --no-devices             an empty bus (every address is NACKed)
  Without --device: eeprom@a0 rtc@d0 sensor@90 (with or without --device-10bit).
  --write-cycle-ms MS      EEPROM write cycle (default 5)
  --temperature C          sensor temperature in 0.5 degree steps (default 25.0)

Identification (sent when the program pulses DTR):
  --ident TEXT             identification text (default "VORN 2-Wire Sim 1.0")
  --fault no-ident         send nothing: a port with no board behind it
  --fault zero-ident       send one zero byte
  --fault long-ident       send 25 bytes, more than the program reads

Command faults (one at a time):
  --fault no-reply         answer no command
  --fault wrong-status     the status byte is the success code with bit 0 flipped
  --fault echo             send the command's two bytes back instead of the reply
  --fault late             send the reply only after --late-ms (default 150)
  --fault reply=HH[,HH]    send these one or two bytes instead of the reply
  --fault-on CODES         apply the command fault only to these codes, e.g. a3 or a1,a2
  --fault-at N[,N...]      apply it only to the N-th of the commands it is for (those of
                           --fault-on, or all), counted from 1: --fault-on a1 --fault-at 2
                           hits the second write
  --late-ms MS             delay of a late reply
  --disconnect-after N     answer N commands, then close the board's side when the next
                           one arrives (the program sees a hang-up)
  --flood BYTES            after the identification and after every reply, send BYTES
                           (at most 1022) random bytes in the same write, half of them
                           success codes b0-b4: input that is stale by the next command,
                           which must drop it

Unknown command codes are answered with the single status byte ee. A read while no
device drives the bus returns ff with status b2, as a pulled-up line reads.

Timing:
  --pace                   every byte costs its time at 57600 baud (10 bits, 173.6 us);
                           without it the board answers at once

Output:
  --link PATH              also make a symlink PATH to the terminal (removed at exit;
                           an existing file that is not a symlink is never replaced)
  --log FILE               one line per event: open, purge, dtr-pulse, ident <hex>|-,
                           cmd <code> <arg> -> <reply hex>|- [(late)], dtr-drop, close,
                           disconnect
  --help, --version

Examples:
  vorn-sim --link /tmp/vorn0 --log /tmp/vorn0.log &
  sleep 0.2; VORN_COM1=$(readlink /tmp/vorn0) vorn-cli scan
  kill %1

  vorn-sim --link /tmp/vorn0 --device-10bit eeprom@2a5 &
  sleep 0.2; VORN_COM1=$(readlink /tmp/vorn0) vorn-cli dump -y -s --ten-bit 0x2a5
  kill %1

  coproc SIM { vorn-sim --device eeprom@a0 --fault wrong-status --fault-on a3; }
  read -r port <&"${SIM[0]}"; VORN_COM1=$port vorn-cli scan
)";
}

}  // namespace vorn::sim
