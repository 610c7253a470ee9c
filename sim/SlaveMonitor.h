// Notices the program opening and closing the slave side, and says what to wait on meanwhile.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "sim/PseudoTerminal.h"
#include "sim/SlaveWatch.h"

namespace vorn::sim {

// Two ways of noticing: inotify on the slave's node, which sees every open and close, or where
// that is missing, the master's hang-up flag, which says only whether someone holds it now.
class SlaveMonitor {
  public:
    // useInotify false: the hang-up flag alone, as where inotify is missing.
    SlaveMonitor(PseudoTerminal& pty, bool useInotify);

    // What the next poll waits on besides the wake-up.
    struct Wait {
        int watchFd;    // -1: none
        bool master;    // the master's packets and hang-up flag
        int timeoutMs;  // -1: until something happens
    };
    Wait NextWait();
    // After a poll, once the master's packets are read: the opens and closes it showed, in order.
    // masterEvents are the master's revents if it was polled.
    void Notice(short watchEvents, std::optional<short> masterEvents,
                std::vector<SlaveEvent>& events);
    // The board closed its side: nobody can hold the slave any more.
    void Lost() { m_held = false; }
    // Whether the slave is free at this moment: the master shows the hang-up now, or where the
    // board keeps a slave descriptor of its own, no open is known or waiting to be read.
    bool NobodyHolds() const;
    // Opens and closes are watched (inotify), not only read from the hang-up flag.
    bool Watching() const { return m_watch.Available(); }

  private:
    // A holder the events say is there, quiet with its line down (as a program leaves it at
    // its close): whether it really is, from the terminal itself, since a close whose event the
    // kernel merged into another would leave the board waiting for it for ever.
    void LookAtTerminal(std::vector<SlaveEvent>& events);

    PseudoTerminal& m_pty;
    SlaveWatch m_watch;
    bool m_held = false;
    std::chrono::steady_clock::time_point m_lastActivity{};  // the node's or the master's
    // The master showed a hang-up and nothing to read: it shows that on every poll while the
    // slave is free, so the next wait leaves it out for a short while instead of spinning.
    bool m_restMaster = false;
};

}  // namespace vorn::sim
