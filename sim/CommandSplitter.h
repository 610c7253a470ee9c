// Splits the program's bytes into the board's two-byte commands.
#pragma once

#include <cstdint>
#include <span>

namespace vorn::sim {

// A command can arrive in two pieces: its first byte waits here for the second.
class CommandSplitter {
  public:
    // Calls handle(code, argument) for each command the bytes complete, until it returns false;
    // the bytes after that are dropped.
    template <typename Handle>
    void Feed(std::span<const std::uint8_t> bytes, Handle&& handle) {
        for (const std::uint8_t byte : bytes) {
            if (!m_hasCode) {
                m_code = byte;
                m_hasCode = true;
                continue;
            }
            m_hasCode = false;
            if (!handle(m_code, byte)) {
                return;
            }
        }
    }
    // Forgets half a command: the program purged it, or a new program opened the port.
    void Reset() { m_hasCode = false; }

  private:
    std::uint8_t m_code = 0;
    bool m_hasCode = false;
};

}  // namespace vorn::sim
