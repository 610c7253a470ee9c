// Puts the board's bytes on the line, paced and flooded as configured.
#include "sim/ReplyWriter.h"

#include <utility>

namespace vorn::sim {

ReplyWriter::ReplyWriter(PseudoTerminal& pty, const SimConfig& config, Wait wait)
    : m_pty(pty),
      m_pacer(config.pace, config.turnaround),
      m_wait(std::move(wait)),
      m_flood(config.floodBytes, config.floodSeed) {}

void ReplyWriter::WaitForNextByte() {
    if (const auto deadline = m_pacer.NextByteOut()) {
        m_wait(*deadline);
    }
}

void ReplyWriter::Send(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        // Nothing sent, nothing follows: a flood in place of a reply would be read as the reply.
        return;
    }
    // Paced, every byte but the last goes on its own; the last one carries the flood.
    const std::size_t alone = m_pacer.Enabled() ? bytes.size() - 1 : 0;
    for (std::size_t i = 0; i < alone; ++i) {
        WaitForNextByte();
        m_pty.Write(bytes.subspan(i, 1));
    }
    WaitForNextByte();
    const auto rest = bytes.subspan(alone);
    if (!m_flood.Enabled()) {
        m_pty.Write(rest);
        return;
    }
    // One write, one piece: the flood is in the program's input before it has the last byte
    // of the reply, so before it can start its next command.
    const auto burst = m_flood.Next();
    m_outgoing.assign(rest.begin(), rest.end());
    m_outgoing.insert(m_outgoing.end(), burst.begin(), burst.end());
    m_pty.Write(m_outgoing);
}

}  // namespace vorn::sim
