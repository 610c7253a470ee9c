// Operation names of the raw command, one word each, "write" followed by its byte in hex.
#include "cli/RawOps.h"

#include <array>
#include <string_view>
#include <utility>

#include "cli/NumberParse.h"
#include "cli/UsageError.h"

namespace vorn::cli {
namespace {

// Turns the words of the raw command into a list of operations by looking each one up in this
// table. A problem in any word throws, so the caller gets either the complete list or nothing, and
// no operation can be run from a line that is wrong further on.
constexpr std::array<std::pair<std::string_view, RawOpKind>, 6> kOpNames = {{
    {"start", RawOpKind::Start},
    {"stop", RawOpKind::Stop},
    {"reset", RawOpKind::Reset},
    {"write", RawOpKind::Write},
    {"read-ack", RawOpKind::ReadAck},
    {"read-nack", RawOpKind::ReadNack},
}};

}  // namespace

std::vector<RawOp> ParseRawOps(std::span<const std::string> words) {
    if (words.empty()) {
        throw UsageError(
            "raw: no operation given (start, stop, reset, write HH, read-ack, "
            "read-nack)");
    }
    std::vector<RawOp> ops;
    // No step in the loop header, because an operation takes one word or two: start, write, a0,
    // stop are four words and give three operations.
    for (std::size_t next = 0; next < words.size();) {
        const std::string& word = words[next++];
        RawOp op;
        bool known = false;
        for (const auto& [name, kind] : kOpNames) {
            if (word == name) {
                op.kind = kind;
                known = true;
            }
        }
        if (!known) {
            throw UsageError("raw: unknown operation '" + word +
                             "' (start, stop, reset, write HH, read-ack, read-nack)");
        }
        if (op.kind == RawOpKind::Write) {
            if (next >= words.size()) {
                throw UsageError("raw: 'write' needs a byte in hex, e.g. write a0");
            }
            // The word after write is consumed as its byte whatever it says, so "write stop" is
            // reported as a bad byte and not as a missing one.
            const std::string& byteText = words[next++];
            auto byte = ParseHexByte(byteText);
            if (!byte) {
                throw UsageError("raw: bad byte '" + byteText + "' after 'write' (00 to ff)");
            }
            op.byte = *byte;
        }
        ops.push_back(op);
    }
    return ops;
}

}  // namespace vorn::cli
