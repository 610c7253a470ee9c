// Which step of a transaction failed and what the adapter answered to it: data, for the front
// end to word (vorn-cli) or to map onto an error (a Python OSError's errno).
#pragma once

#include <cstddef>
#include <cstdint>

#include "adapter/BusAdapter.h"

namespace vorn::transaction {

enum class StepKind : std::uint8_t {
    Start,
    RepeatedStart,
    AddressByte,        // byte: the 7-bit address byte
    TenBitAddressByte,  // byte: 11110xxR or the low byte of a 10-bit address
    Register,           // byte: the register pointer written after the address
    Data,               // byte: a value written to a register, index of count
    Read,               // a register read, byte index of count
    MessageWrite,       // byte: a data byte of a transfer's write message, index of count
    MessageRead,        // a data byte of a transfer's read message, index of count
    Stop,
};

struct Step {
    StepKind kind = StepKind::Start;
    std::uint8_t byte = 0;  // the byte written, for the kinds that write one
    std::size_t index = 0;  // 0-based, of count
    std::size_t count = 1;
    // The address steps: the device's address as the user gives it (7-bit, or 10-bit, whose
    // bytes are 11110xx0 with index 0 of 2, the low byte with index 1 of 2, 11110xx1 of 1).
    std::uint16_t device = 0;

    bool operator==(const Step&) const = default;
};

struct StepFailure {
    Step step;
    ExchangeRecord exchange;  // the adapter's exchange for the failing step
    // The board answered a written byte in full with a bad status: the byte was not
    // acknowledged (a NACK). False for silence, a short reply, or a failed start/read/stop.
    bool refused = false;
    // A start found the bus held by a device, and the bus reset did not free it.
    bool held = false;

    bool AtAddress() const {
        return step.kind == StepKind::AddressByte || step.kind == StepKind::TenBitAddressByte;
    }
};

// True when the board answered in full and nothing followed the reply (so the failure is a
// status byte, not silence or a stale reply).
inline bool GotCompleteReply(const ExchangeRecord& exchange) {
    return exchange.replyLength > 0 && exchange.GotFullReply();
}

// The status byte of a complete reply: its last byte.
inline std::uint8_t ReplyStatus(const ExchangeRecord& exchange) {
    return exchange.reply[exchange.replyLength - 1];
}

// A start the adapter answered in full with "bus held": a device keeps the data line low.
inline bool StartFoundBusHeld(const ExchangeRecord& exchange) {
    return exchange.command[0] == protocol::kCmdStart && GotCompleteReply(exchange) &&
           ReplyStatus(exchange) == protocol::kStatusBusHeld;
}

}  // namespace vorn::transaction
