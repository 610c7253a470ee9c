// The board's command handling.
#include "sim/Board.h"

namespace vorn::sim {

namespace {
constexpr std::uint8_t kWrongStatusFlip = 0x01;
}

Board::Board(Bus& bus, const SimConfig& config) : bus_(bus), config_(config) {}

Reply Board::Execute(std::uint8_t code, std::uint8_t argument) {
    Reply reply;
    switch (code) {
        case kCmdStart:
            bus_.Start();
            reply.Push(SuccessCode(code));
            break;
        case kCmdWrite:
            reply.Push(bus_.Write(argument) ? SuccessCode(code) : kStatusNack);
            break;
        case kCmdRead:
            reply.Push(bus_.Read(argument == kReadAck));
            reply.Push(SuccessCode(code));
            break;
        case kCmdStop:
            bus_.Stop();
            reply.Push(SuccessCode(code));
            break;
        case kCmdReset:
            bus_.Reset();
            reply.Push(SuccessCode(code));
            break;
        default:
            reply.Push(kStatusUnknownCommand);
            break;
    }
    return reply;
}

bool Board::FaultApplies(std::uint8_t code) {
    if (config_.commandFault == CommandFault::kNone ||
        (!config_.faultCodes.empty() && !config_.faultCodes.contains(code))) {
        return false;
    }
    // Counted among the commands the fault is for: "the second write", "the first read".
    ++faultCandidates_;
    return config_.faultAt.empty() || config_.faultAt.contains(faultCandidates_);
}

Answer Board::Handle(std::uint8_t code, std::uint8_t argument) {
    // The bus operation happens even when the reply goes wrong: the board did the work.
    Answer answer{Execute(code, argument)};
    if (!FaultApplies(code)) {
        return answer;
    }
    switch (config_.commandFault) {
        case CommandFault::kNoReply:
            answer.reply = Reply{};
            break;
        case CommandFault::kWrongStatus:
            answer.reply.bytes[answer.reply.size - 1] =
                static_cast<std::uint8_t>(SuccessCode(code) ^ kWrongStatusFlip);
            break;
        case CommandFault::kEcho:
            answer.reply = Reply{{code, argument}, kCommandLength};
            break;
        case CommandFault::kLate:
            answer.late = true;
            break;
        case CommandFault::kFixedReply:
            answer.reply = config_.fixedReply;
            break;
        case CommandFault::kNone:
            break;
    }
    return answer;
}

}  // namespace vorn::sim
