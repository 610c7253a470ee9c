// vorn-cli's commands: one request type and one table entry each. A command's file
// (cli/commands/Get.cpp, ...) holds its parse, the question it asks, its run and its canonical
// words; adding a command is that file, its request type in Request and its entry in the table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/CommandContext.h"
#include "cli/RawOps.h"
#include "cli/RegisterRequests.h"
#include "cli/TransferMessages.h"

namespace vorn::cli {

struct PortsRequest {
    bool operator==(const PortsRequest&) const = default;
};

// How scan asks an address whether a device is there.
enum class ScanProbe : std::uint8_t {
    // i2cdetect's default: a read byte where a quick write can corrupt some EEPROMs (0x30..0x37,
    // 0x50..0x5f), a quick write elsewhere.
    Safest,
    QuickWrite,   // -q: start, address+W, stop, as the dialog probes
    ReceiveByte,  // -r: start, address+R and, where acknowledged, one byte read with NACK, stop
};

struct ScanRequest {
    // --list: the dialog's full scan and its status line, whatever the range and probe say.
    bool list = false;
    ScanProbe probe = ScanProbe::Safest;
    unsigned first = kFirstCommonAddress;  // 7-bit addresses; -a: 0x00..0x7f
    unsigned last = kLastCommonAddress;
    bool operator==(const ScanRequest&) const = default;
};

struct TransferRequest {
    std::vector<TransferMessage> messages;
    bool verbose = false;  // -v: each message on standard error before it is sent
    // Equal in what goes on the wire; the messages' text as typed is left out.
    bool operator==(const TransferRequest& other) const;
};

struct RawRequest {
    std::vector<RawOp> ops;
    bool operator==(const RawRequest&) const = default;
};

using Request = std::variant<PortsRequest, ScanRequest, TransferRequest, RawRequest, GetRequest,
                             SetRequest, DumpRequest>;

// A command's words parsed: the request, and -y where the command takes it.
struct ParsedCommand {
    Request request;
    bool assumeYes = false;
};

// The question asked before the command touches the bus.
struct Question {
    std::string plan;  // "I will read from chip address 0x50, ..."
    bool write = false;  // refused without a terminal, and the answer defaults to no
};

struct CommandEntry {
    std::string_view name;
    std::string_view synopsis;  // "get [-y] [-a] [--ten-bit] ADDR [REG [MODE]]"
    std::string_view help;      // lines, indented as --help shows them below the synopsis
    // The words after the command's name; throws UsageError.
    ParsedCommand (*parse)(std::span<const std::string> words);
    // False for a command that runs whether the search found the adapter or not (ports).
    bool needsAdapter = true;
};

std::span<const CommandEntry* const> CommandTable();
const CommandEntry* FindCommand(std::string_view name);
// The table entry of a parsed request.
const CommandEntry& EntryOf(const Request& request);

// Each command's file gives these for its request type; std::visit picks them.
#define VORN_CLI_COMMAND(Request)                                                  \
    ParsedCommand Parse##Request(std::span<const std::string> words);              \
    std::optional<Question> QuestionFor(const Request& request);                   \
    /* Runs once the adapter was found, unless the entry says it needs none. */    \
    int Run(const CommandContext& context, const Request& request);                \
    /* The command's words after its name, canonical (0x-hex), for round trips. */ \
    std::vector<std::string> WordsOf(const Request& request);

VORN_CLI_COMMAND(PortsRequest)
VORN_CLI_COMMAND(ScanRequest)
VORN_CLI_COMMAND(TransferRequest)
VORN_CLI_COMMAND(RawRequest)
VORN_CLI_COMMAND(GetRequest)
VORN_CLI_COMMAND(SetRequest)
VORN_CLI_COMMAND(DumpRequest)
#undef VORN_CLI_COMMAND

}  // namespace vorn::cli
