// The whole command line parsed up front: global options, the command and its operands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/RawOps.h"
#include "cli/RegisterRequests.h"
#include "cli/TransferMessages.h"

namespace vorn::cli {

enum class CommandKind : std::uint8_t { None, Ports, Scan, Transfer, Raw, Get, Set, Dump };

struct Invocation {
    bool help = false;
    bool version = false;
    std::optional<std::string> port;  // --port NAME: only this port is tried
    CommandKind command = CommandKind::None;
    bool scanList = false;  // scan --list
    std::vector<TransferMessage> messages;
    std::vector<RawOp> rawOps;
    bool assumeYes = false;  // -y: get, set and dump ask no question
    GetRequest get;
    SetRequest set;
    DumpRequest dump;
};

// args are the words after the program name. Throws UsageError for anything malformed, so
// that nothing is sent and no port is searched before the whole line is known to be good.
Invocation ParseCommandLine(std::span<const std::string> args);

}  // namespace vorn::cli
