// JudgeReply against the model for any command byte, argument and arrived bytes of any length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "adapter/ReplyJudge.h"
#include "fuzz/ReplyModel.h"

namespace {

constexpr std::size_t kHeader = 3;          // selector, command or raw code, argument
constexpr std::uint8_t kRawCodeBit = 0x80;  // selector: take the code byte as it is
constexpr std::uint8_t kReadFlagMask = 0x01;

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) {
        return 0;
    }
    const bool rawCode = (data[0] & kRawCodeBit) != 0;
    const std::uint8_t command =
        rawCode ? data[1] : vorn::fuzz::kModelCommands[data[1] % vorn::fuzz::kModelCommands.size()];
    const std::uint8_t argument = data[2];
    const std::span<const std::uint8_t> arrived(data + kHeader, size - kHeader);

    const vorn::Judgement got = vorn::JudgeReply(command, argument, arrived);
    const vorn::fuzz::ModelJudgement want = vorn::fuzz::ModelJudge(command, argument, arrived);
    Check(got.succeeded == want.succeeded);
    Check(got.buffer[0] == want.buffer[0] && got.buffer[1] == want.buffer[1]);

    // Bytes past the reply's length never count.
    const vorn::Judgement cut = vorn::JudgeReply(
        command, argument, arrived.first(std::min(arrived.size(), want.replyLength)));
    Check(cut.succeeded == got.succeeded);

    // Of the five commands, one whose status byte did not arrive never succeeds (a read's
    // argument is its acknowledge flag, 0 or 1).
    if (!rawCode && arrived.size() < want.replyLength) {
        const std::uint8_t flag =
            command == vorn::fuzz::kModelRead ? argument & kReadFlagMask : argument;
        Check(!vorn::JudgeReply(command, flag, arrived).succeeded);
    }
    return 0;
}
