// One command exchange as steps on a line: purge, write the command, read the reply over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "adapter/AdapterProtocol.h"
#include "adapter/ReplyJudge.h"

namespace vorn {

struct ExchangeResult {
    Judgement judgement;
    int received = 0;  // reply bytes that arrived in time
};

// Line has Purge(), Write(span of the command bytes) and Read(n, buffer) -> bytes received;
// the port slot in the program, a model line in the fuzzer. The purge comes first, so that
// nothing left over from earlier traffic can be taken for this command's reply.
template <typename Line>
ExchangeResult RunExchange(Line& line, std::uint8_t command, std::uint8_t argument) {
    line.Purge();
    const std::uint8_t sent[protocol::kCommandLength] = {command, argument};
    line.Write(std::span<const std::uint8_t>(sent));
    std::uint8_t reply[protocol::kCommandLength] = {};
    ExchangeResult result;
    result.received = line.Read(ReplyShapeFor(command).length, reply);
    result.judgement =
        JudgeReply(command, argument, {reply, static_cast<std::size_t>(result.received)});
    return result;
}

}  // namespace vorn
