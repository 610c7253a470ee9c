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

    // The board keeps a descriptor of the slave side from the start, so that it can clear the
    // exclusive flag of a program that was killed before it could: the flag outlives every
    // close, and an unprivileged board could never open the slave again to clear it. While it
    // is kept, the master shows no hang-up: only where the opens and closes are watched some
    // other way can it be kept.
    void LetGoOfSlave() { m_keptSlave.Reset(); }
    bool KeepsSlave() const { return m_keptSlave.IsValid(); }
    // Clears the exclusive flag on the slave side; does nothing once the slave was let go.
    void ClearExclusive();
    // Whether a program holds the slave now, from the terminal itself: the board's own slave
    // descriptor is closed for a moment, so that the master shows the hang-up exactly when no
    // other descriptor is open, and taken again from the master (TIOCGPTPEER). A holder's
    // exclusive flag is cleared for that moment and set again; one left by a program that was
    // killed stays cleared. The close and the open show in a watch of the slave's node.
    bool HeldByOthers();

  private:
    static constexpr std::size_t kBufferSize = 4096;

    base::UniqueFd m_master;
    base::UniqueFd m_keptSlave;
    std::string m_slavePath;
    std::uint8_t m_buffer[kBufferSize]{};
};

}  // namespace vorn::sim
