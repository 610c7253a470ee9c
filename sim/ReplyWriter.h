// Puts the board's bytes on the line: paced at 57600 baud when asked, followed by a flood burst
// when one is configured.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "sim/Clock.h"
#include "sim/Flood.h"
#include "sim/Pacer.h"
#include "sim/PseudoTerminal.h"
#include "sim/SimConfig.h"

namespace vorn::sim {

class ReplyWriter {
  public:
    // Waits until a byte may leave; the board takes in what the program sends meanwhile, as a
    // UART receives while it transmits.
    using Wait = std::function<void(SimTime deadline)>;

    ReplyWriter(PseudoTerminal& pty, const SimConfig& config, Wait wait);

    // Call on the thread that serves the line, before it writes.
    void PrepareThread() const { m_pacer.PrepareThread(); }
    // A command's bytes were read at `arrived`: paced, waits until they would have come in full.
    void CommandReceived(SimTime arrived) { m_pacer.CommandReceived(arrived); }
    // What follows is not sent straight after a command (the identification, a late reply).
    void BeginSending(SimTime now) { m_pacer.BeginSending(now); }
    // The bytes, then a flood burst when one is configured, the burst in the same write.
    void Send(std::span<const std::uint8_t> bytes);

  private:
    void WaitForNextByte();

    PseudoTerminal& m_pty;
    Pacer m_pacer;
    Wait m_wait;
    Flood m_flood;
    std::vector<std::uint8_t> m_outgoing;  // a reply and its flood, written together
};

}  // namespace vorn::sim
