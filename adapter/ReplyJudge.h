// Judging a command's reply: the bytes that arrived in time, laid over the command just sent.
#pragma once

#include <cstdint>
#include <span>

#include "adapter/AdapterProtocol.h"

namespace vorn {

struct ReplyShape {
    int length = 0;        // bytes a good reply has
    int statusOffset = 0;  // where its status byte stands
};

// Reads answer data byte then status; every other command answers its status alone.
constexpr ReplyShape ReplyShapeFor(std::uint8_t command) {
    return command == protocol::kCmdRead
               ? ReplyShape{static_cast<int>(protocol::kReadReplyLength), 1}
               : ReplyShape{static_cast<int>(protocol::kStatusReplyLength), 0};
}

struct Judgement {
    // The exchange buffer after the read: the reply's bytes from its start, the command's bytes
    // wherever a reply byte did not come.
    std::uint8_t buffer[protocol::kCommandLength] = {};
    bool succeeded = false;
};

// Only the status position decides: it must hold the command's success code. Since no command
// byte and no read flag equals a success code, a missing reply is always a failure. Bytes beyond
// the reply's length are never looked at (the read asks for no more).
Judgement JudgeReply(std::uint8_t command, std::uint8_t argument,
                     std::span<const std::uint8_t> arrived);

}  // namespace vorn
