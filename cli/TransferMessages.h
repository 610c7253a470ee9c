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
// address byte alone, which probes whether the device acknowledges. A read needs 1 byte at least,
// or "?" (r?@0x50): its first byte is the count of the bytes that follow.
// Every address is in range: 7-bit 0x00..0x7f (Full7), 0x08..0x77 (Common) or 10-bit (TenBit).
// A write's data byte may end in a suffix that fills the rest of the message from it:
//   =  the same value      +  counting up      -  counting down (both wrap within a byte)
//   p  a pseudo-random sequence that the value seeds (PseudoRandomNext)
std::vector<TransferMessage> ParseTransferMessages(std::span<const std::string> words,
                                                   AddressRange range = AddressRange::Full7);

// The byte after value in the pseudo-random fill, i2ctransfer's own sequence (so that a test
// pattern reads the same from both tools): value xor 0x1b, plus 0x0d, rotated left by one bit;
// a seed of 0 gives 0x00 0x50 0xb0 0x71 ...
std::uint8_t PseudoRandomNext(std::uint8_t value);

}  // namespace vorn::cli
