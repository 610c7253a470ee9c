// The board's command handling.
#include "sim/Board.h"

namespace vorn::sim {

namespace {
// Carries out each command on the bus, then spoils the reply where the configuration asks for it.
// Handle lets Execute drive the bus and build the true reply, and only then asks FaultApplies
// whether this command is one to disturb. The stuck flag and the count of fault candidates carry
// over between commands, so the same command can be answered differently later.
constexpr std::uint8_t kWrongStatusFlip = 0x01;
}

Board::Board(Bus& bus, const SimConfig& config) : m_bus(bus), m_config(config) {}

Reply Board::Execute(std::uint8_t code, std::uint8_t argument, Answer& answer) {
    Reply reply;
    switch (code) {
        case kCmdStart:
            if (m_held || m_bus.Sending()) {
                // No start can be made while a device holds the data line low.
                m_held = true;
                reply.Push(kStatusBusHeld);
                break;
            }
            m_bus.Start();
            reply.Push(SuccessCode(code));
            break;
        case kCmdWrite:
            reply.Push(m_bus.Write(argument) ? SuccessCode(code) : kStatusNack);
            break;
        case kCmdRead:
            reply.Push(m_bus.Read(argument == kReadAck));
            reply.Push(SuccessCode(code));
            break;
        case kCmdStop:
            answer.stopWhileSending = !m_bus.Stop();
            m_held = m_held || answer.stopWhileSending;
            reply.Push(SuccessCode(code));
            break;
        case kCmdReset:
            m_held = m_held && m_config.stuckBus;
            m_bus.Reset();
            reply.Push(SuccessCode(code));
            break;
        default:
            reply.Push(kStatusUnknownCommand);
            break;
    }
    return reply;
}

bool Board::FaultApplies(std::uint8_t code) {
    if (m_config.commandFault == CommandFault::None ||
        (!m_config.faultCodes.empty() && !m_config.faultCodes.contains(code))) {
        return false;
    }
    // Counted among the commands the fault is for: "the second write", "the first read".
    ++m_faultCandidates;
    // With faultCodes {0xA1} and faultAt {2} only the second write is disturbed; an empty faultAt
    // disturbs every candidate.
    return m_config.faultAt.empty() || m_config.faultAt.contains(m_faultCandidates);
}

Answer Board::Handle(std::uint8_t code, std::uint8_t argument) {
    // The bus operation happens even when the reply goes wrong: the board did the work.
    Answer answer;
    answer.reply = Execute(code, argument, answer);
    answer.notes = m_bus.TakeNotes();
    if (!FaultApplies(code)) {
        return answer;
    }
    switch (m_config.commandFault) {
        case CommandFault::NoReply:
            answer.reply = Reply{};
            break;
        case CommandFault::WrongStatus:
            answer.reply.bytes[answer.reply.size - 1] =
                static_cast<std::uint8_t>(SuccessCode(code) ^ kWrongStatusFlip);
            break;
        case CommandFault::Echo:
            answer.reply = Reply{{code, argument}, kCommandLength};
            break;
        case CommandFault::Late:
            answer.late = true;
            break;
        case CommandFault::FixedReply:
            answer.reply = m_config.fixedReply;
            break;
        case CommandFault::None:
            break;
    }
    return answer;
}

}  // namespace vorn::sim
