// Judging a command's reply by its status byte alone.
#include "adapter/ReplyJudge.h"

#include <algorithm>

namespace vorn {

Judgement JudgeReply(std::uint8_t command, std::uint8_t argument,
                     std::span<const std::uint8_t> arrived) {
    const ReplyShape shape = ReplyShapeFor(command);
    Judgement judgement;
    // The command fills the buffer first, so a missing status cannot pass: a start without a reply
    // leaves A0 where B0 is needed, and a read with only its data byte leaves the flag, not B2.
    judgement.buffer[0] = command;
    judgement.buffer[1] = argument;
    const std::size_t used = std::min(arrived.size(), static_cast<std::size_t>(shape.length));
    std::copy_n(arrived.begin(), used, judgement.buffer);
    judgement.succeeded = judgement.buffer[shape.statusOffset] == protocol::SuccessCode(command);
    return judgement;
}

}  // namespace vorn
