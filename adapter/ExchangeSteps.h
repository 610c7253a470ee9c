// One command exchange as steps on a line: settle when in doubt, purge, write, read over it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "adapter/AdapterProtocol.h"
#include "adapter/ReplyJudge.h"

namespace vorn {

// What the last exchange left on the line.
struct LineState {
    // Nonzero after an exchange that did not end with its full reply alone: the length of that
    // reply, whose read time-out the line must stay quiet for before the next command goes out.
    // The missing reply may still be on its way, and a purge drops only what has arrived.
    int settleLength = 0;
};

struct ExchangeResult {
    Judgement judgement;
    int received = 0;      // reply bytes that arrived in time
    bool settled = false;  // the line was let settle before the command went out
    // More bytes followed the reply at once: the bytes taken may be a late reply to an earlier
    // command, with this command's own behind them. Never a success.
    bool stale = false;
    int dropped = 0;  // bytes discarded while the line settled: the earlier command's late reply
};

// A line that never falls quiet is no adapter; the exchange goes on after this long.
inline constexpr std::chrono::seconds kMaxSettle{1};

// Discards what arrives until one read of length bytes has seen nothing for its whole time-out.
// A read returns early only when bytes came, so the loop ends on a quiet window, a closed or
// failed line (which reads nothing at once), or the cap. Returns the number of bytes discarded.
template <typename Line>
int LetLineSettle(Line& line, int length) {
    const auto giveUp = std::chrono::steady_clock::now() + kMaxSettle;
    std::uint8_t discarded[protocol::kReadReplyLength];
    int total = 0;
    for (int got = line.Read(length, discarded); got > 0; got = line.Read(length, discarded)) {
        total += got;
        if (std::chrono::steady_clock::now() >= giveUp) {
            break;
        }
    }
    return total;
}

// Line has Purge(), Write(span of the command bytes) and Read(n, buffer) -> bytes received,
// ending when n bytes are in or after the port's time-out for n bytes; the adapter's port in the
// program, a model line in the fuzzer. The purge drops whatever waited before the command; the
// settle before it lets a reply that is still on its way arrive first.
//
// An exchange after a good one costs the purge, the write and the read alone. One that follows
// a doubt settles first and, when its reply came in full, waits one more read time-out: a
// board that was busy sends the late reply and then this command's own, so bytes behind the
// reply mean the reply cannot be trusted.
template <typename Line>
ExchangeResult RunExchange(Line& line, LineState& state, std::uint8_t command,
                           std::uint8_t argument) {
    const int length = ReplyShapeFor(command).length;
    ExchangeResult result;
    result.settled = state.settleLength > 0;
    if (result.settled) {
        result.dropped = LetLineSettle(line, state.settleLength);
    }
    line.Purge();
    const std::uint8_t sent[protocol::kCommandLength] = {command, argument};
    line.Write(std::span<const std::uint8_t>(sent));
    std::uint8_t reply[protocol::kCommandLength] = {};
    result.received = line.Read(length, reply);
    result.judgement =
        JudgeReply(command, argument, {reply, static_cast<std::size_t>(result.received)});
    if (result.settled && result.received == length) {
        std::uint8_t behind[protocol::kReadReplyLength];
        result.stale = line.Read(length, behind) > 0;
        result.judgement.succeeded = result.judgement.succeeded && !result.stale;
    }
    state.settleLength = result.received < length || result.stale ? length : 0;
    return result;
}

}  // namespace vorn
