// Parses the raw command's operations: start, stop, reset, write HH, read-ack, read-nack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn::cli {

enum class RawOpKind : std::uint8_t { Start, Stop, Reset, Write, ReadAck, ReadNack };

struct RawOp {
    RawOpKind kind = RawOpKind::Start;
    std::uint8_t byte = 0;  // the byte a Write sends, as it goes on the wire

    bool operator==(const RawOp&) const = default;
};

// Throws UsageError for an unknown operation, a missing or bad byte, or no operation at all.
std::vector<RawOp> ParseRawOps(std::span<const std::string> words);

}  // namespace vorn::cli
