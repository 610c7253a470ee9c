// The board's end of a pseudo-terminal: the master in packet mode with external processing on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <termios.h>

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
    // Whether the settings are still as the board's last RestoreExtproc left them: a settings
    // packet the kernel merged from the board's change and a program's is then the board's alone.
    bool SettingsAsRestored();
    // Whether the line has an output speed, i.e. DTR is up: a program has set it up.
    bool LineIsUp();
    // Drops DTR (output speed 0) while nobody holds the slave, so the next program's set-up
    // shows in the settings, and discards the packet this makes.
    void ParkLine();
    // Closes the master: the program sees a hang-up.
    void Close();

    // Whether nobody holds the slave at this moment: the master shows the hang-up exactly while
    // no slave descriptor is open, the board's own included.
    bool SlaveFree() const;

    // The board's own slave descriptor, taken while a program holds the slave: with it the board
    // clears the exclusive flag a program leaves when it is killed (the flag outlives every
    // close, and an unprivileged board cannot open the slave again while it is set). While it is
    // held the master shows no hang-up. Read-only, so that its close shows on the slave's node
    // as a close without writing, never as a program's. False where the slave could not be
    // opened (the program set its exclusive flag first, and the board is not privileged).
    bool TakeSlave();
    bool HoldsSlave() const { return m_ownSlave.IsValid(); }
    // Whether a program holds the slave now, from the terminal itself: the board's descriptor is
    // closed, the master asked for the hang-up, and the descriptor taken again only where a
    // program is still there. A holder's exclusive flag is cleared around the close (or the
    // descriptor could not be taken again) and set again; one left by a program that was killed
    // stays cleared. Without a descriptor of its own the master is simply asked.
    bool HeldByOthers();
    // Clears the exclusive flag through a slave descriptor opened for that alone, while nobody
    // holds the slave (a program that was killed before it could). Does nothing where the flag
    // keeps an unprivileged board out too.
    void ClearExclusiveBriefly();

  private:
    static constexpr std::size_t kBufferSize = 4096;

    base::UniqueFd OpenSlave() const;

    base::UniqueFd m_master;
    termios m_restored{};
    base::UniqueFd m_ownSlave;
    std::string m_slavePath;
    std::uint8_t m_buffer[kBufferSize]{};
};

}  // namespace vorn::sim
