// The board's end of a pseudo-terminal: the master in packet mode with external processing on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/UniqueFd.h"

namespace vorn::sim {

// A packet read from the master: control flags, or data the program wrote.
struct PtyPacket {
    bool purge = false;
    bool settingsChanged = false;
    std::span<const std::uint8_t> data;
};

class PseudoTerminal {
  public:
    // Creates the pair; throws std::system_error on failure.
    PseudoTerminal();

    int Fd() const { return m_master.Get(); }
    const std::string& SlavePath() const { return m_slavePath; }
    bool IsClosed() const { return !m_master.IsValid(); }

    // Reads one packet; false when none is waiting (or the program's side is closed and empty).
    bool ReadPacket(PtyPacket& packet);
    // Sends bytes to the program; drops what the terminal cannot take.
    void Write(std::span<const std::uint8_t> bytes);
    // Settings changes are reported only while EXTPROC is set in the settings the program
    // shares with the master; sets it again if the program cleared it. True when it changed.
    bool RestoreExtproc();
    // Whether the line has an output speed, i.e. DTR is up: a program has set it up.
    bool LineIsUp();
    // Drops DTR (output speed 0) while nobody holds the slave, so the next program's set-up
    // shows in the settings, and discards the packet this makes.
    void ParkLine();
    // Closes the master: the program sees a hang-up.
    void Close();

  private:
    static constexpr std::size_t kBufferSize = 4096;

    base::UniqueFd m_master;
    std::string m_slavePath;
    std::uint8_t m_buffer[kBufferSize]{};
};

}  // namespace vorn::sim
