// Parses i2ctransfer-style messages: "w2@0x50 0x00 0x10 r8@0x50" into a list of messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/DeviceAddress.h"
#include "transaction/Transfer.h"

namespace vorn::cli {

inline constexpr unsigned kMaxMessageLength = 255;

// A message as the transaction carries it out (7-bit, or 10-bit with --ten-bit), with its text.
struct TransferMessage : transaction::Message {
    std::string text;  // the descriptor as typed, for messages about it

    bool operator==(const TransferMessage&) const = default;
};

// Throws UsageError naming the offending word. A write of length 0 is allowed: it sends the
// address byte alone, which probes whether the device acknowledges. A read needs 1 byte at least.
// With tenBit every address is a 10-bit one, 0x000 to 0x3ff; else 7-bit, 0x00 to 0x7f.
std::vector<TransferMessage> ParseTransferMessages(std::span<const std::string> words,
                                                   bool tenBit = false);

}  // namespace vorn::cli
