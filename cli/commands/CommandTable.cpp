// The table of commands, in the order of Request's alternatives and of the help text.
#include <array>
#include <variant>

#include "cli/commands/Commands.h"

namespace vorn::cli {

// Defined in each command's file.
extern const CommandEntry kPortsEntry;
extern const CommandEntry kScanEntry;
extern const CommandEntry kTransferEntry;
extern const CommandEntry kRawEntry;
extern const CommandEntry kGetEntry;
extern const CommandEntry kSetEntry;
extern const CommandEntry kDumpEntry;

namespace {

const std::array kTable = {
    &kPortsEntry, &kScanEntry, &kTransferEntry, &kRawEntry, &kGetEntry, &kSetEntry, &kDumpEntry,
};
static_assert(kTable.size() == std::variant_size_v<Request>, "one entry per request type");

}  // namespace

std::span<const CommandEntry* const> CommandTable() {
    return kTable;
}

const CommandEntry* FindCommand(std::string_view name) {
    for (const CommandEntry* entry : kTable) {
        if (entry->name == name) {
            return entry;
        }
    }
    return nullptr;
}

const CommandEntry& EntryOf(const Request& request) {
    return *kTable[request.index()];
}

}  // namespace vorn::cli
