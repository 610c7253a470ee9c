// An independent statement of how a command's reply is judged, for the judging fuzzers.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn::fuzz {

inline constexpr std::uint8_t kModelRead = 0xA2;
inline constexpr std::uint8_t kModelSuccessStep = 0x10;
// The five commands and the arguments each can carry; writes carry any byte.
inline constexpr std::array<std::uint8_t, 5> kModelCommands{0xA0, 0xA1, 0xA2, 0xA3, 0xA4};

struct ModelJudgement {
    std::array<std::uint8_t, 2> buffer{};
    bool succeeded = false;
    std::size_t replyLength = 0;
};

// The reply is read over the command: its bytes, as many as a reply has, from the start;
// the status is the last byte a reply has and must be the command plus 0x10.
inline ModelJudgement ModelJudge(std::uint8_t command, std::uint8_t argument,
                                 std::span<const std::uint8_t> arrived) {
    ModelJudgement model;
    model.replyLength = command == kModelRead ? 2 : 1;
    model.buffer = {command, argument};
    for (std::size_t i = 0; i < std::min(arrived.size(), model.replyLength); ++i) {
        model.buffer[i] = arrived[i];
    }
    const std::uint8_t expected = static_cast<std::uint8_t>(command + kModelSuccessStep);
    model.succeeded = model.buffer[model.replyLength - 1] == expected;
    return model;
}

}  // namespace vorn::fuzz
