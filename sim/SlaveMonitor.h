// Notices the program opening and closing the slave side, and says what to wait on meanwhile.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "sim/PseudoTerminal.h"
#include "sim/SlaveWatch.h"

namespace vorn::sim {

enum class SlaveEvent { Opened, Closed };

// Whether a program holds the slave always comes from the terminal: the master's hang-up, which
// shows exactly while no slave descriptor is open, asked with the board's own descriptor closed
// (PseudoTerminal::HeldByOthers). Events on the slave's node (inotify) only wake the board to
// ask, and their order tells a program that came and went between two looks, or one that came
// right after another left.
class SlaveMonitor {
  public:
    // useInotify false: the master alone, as where inotify is missing; the board then keeps no
    // slave descriptor of its own (nothing would wake it to look past one).
    SlaveMonitor(PseudoTerminal& pty, bool useInotify);

    // What the next poll waits on besides the wake-up.
    struct Wait {
        int watchFd;    // -1: none
        bool master;    // the master's packets and hang-up flag
        int timeoutMs;  // -1: until something happens
    };
    Wait NextWait() const;
    // After a poll, once the master's packets are read: the opens and closes it showed, in order.
    // masterEvents are the master's revents if it was polled.
    void Notice(short watchEvents, std::optional<short> masterEvents,
                std::vector<SlaveEvent>& events);
    // The board closed its side: nobody can hold the slave any more.
    void Lost() { m_held = false; }
    // Whether the slave is free at this moment, from the terminal.
    bool NobodyHolds() const { return !m_held && m_pty.SlaveFree(); }
    // After a program's close with the slave free: clears the exclusive flag a killed program
    // left, where the board held no descriptor of its own to clear it in its look.
    void ClearLeftExclusive();

  private:
    // A program holds the slave now: the board takes its own descriptor, before the program's
    // exclusive flag would keep it out if it can.
    void BeginHolding();
    void DrainOwn();

    PseudoTerminal& m_pty;
    SlaveWatch m_watch;
    bool m_held = false;
    // The board opened and closed a descriptor of its own while the slave was free: an open
    // made in that moment shows by no event of its own, so the terminal is asked again soon.
    bool m_lookSoon = false;
    SlaveHints m_pending;  // what the board's own open and close drained of a program's
    std::chrono::steady_clock::time_point m_lastActivity{};  // the node's or the master's
};

}  // namespace vorn::sim
